// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A settings store that fails on demand.

#include "platform/settings_store.h"

// A store that passes every call to another one, except the reads or writes a test
// makes fail: a disk that returns an error, a file that turned unreadable, a full disk.
class FaultySettingsStore : public SettingsStore {
  public:
    explicit FaultySettingsStore(SettingsStore& inner) : inner_(inner) {}

    bool readsFail = false;
    bool writesFail = false;
    int writesTried = 0;

    bool IsFile(const QString& path) override { return inner_.IsFile(path); }
    StoreResult ReadFile(const QString& path, QByteArray* content) override {
        if (readsFail) {
            content->clear();
            return {StoreStatus::Failed, QStringLiteral("Input/output error")};
        }
        return inner_.ReadFile(path, content);
    }
    StoreResult WriteFile(const QString& path, const QByteArray& content) override {
        ++writesTried;
        if (writesFail) return {StoreStatus::Failed, QStringLiteral("No space left on device")};
        return inner_.WriteFile(path, content);
    }
    StoreResult MakeFolders(const QString& path) override { return inner_.MakeFolders(path); }

  private:
    SettingsStore& inner_;
};

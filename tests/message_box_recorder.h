// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Stands in for the message boxes and the Confirm dialog during a test: records every
// box and answers Yes/No questions with a chosen answer. The Confirm dialog is recorded
// as the box it stands for (its caption, question and summary line), with the rows of
// its plan beside it.

#include <QLabel>
#include <QStringList>
#include <functional>
#include <vector>

#include "gui/confirm_plan.h"
#include "gui/message_boxes.h"

class MessageBoxRecorder {
  public:
    explicit MessageBoxRecorder(bool answerYes = true) : answerYes_(answerYes) {
        SetMessageBoxPresenter([this](const MessageBoxRequest& request) {
            boxes.push_back(request);
            if (onBox) onBox(request);
            return request.buttons == BoxButtons::YesNo && answerYes_;
        });
        SetConfirmPlanPresenter([this](ConfirmPlanDialog& dialog) {
            MessageBoxRequest request;
            request.owner = dialog.parentWidget();
            request.text = dialog.Question()->text();
            request.caption = dialog.windowTitle();
            request.icon = BoxIcon::Question;
            request.buttons = BoxButtons::YesNo;
            request.informative = dialog.Summary()->text();
            boxes.push_back(request);
            plans.push_back(Rows(dialog.Model()));
            if (onBox) onBox(request);
            if (onPlan) onPlan(dialog);
            return answerYes_;
        });
    }
    ~MessageBoxRecorder() {
        SetMessageBoxPresenter(nullptr);
        SetConfirmPlanPresenter(nullptr);
    }
    MessageBoxRecorder(const MessageBoxRecorder&) = delete;
    MessageBoxRecorder& operator=(const MessageBoxRecorder&) = delete;

    void AnswerYes(bool yes) { answerYes_ = yes; }

    // The rows of a plan as shown, each as "folder | name now | new name | outcome".
    static QStringList Rows(const PlanModel& model) {
        QStringList rows;
        for (int row = 0; row < model.rowCount(); ++row) {
            QStringList cells;
            for (int column = 0; column < PlanModel::ColumnCount; ++column)
                cells.append(model.Text(row, column));
            rows.append(cells.join(QStringLiteral(" | ")));
        }
        return rows;
    }

    std::vector<MessageBoxRequest> boxes;
    // The rows of each Confirm dialog, as it opened.
    std::vector<QStringList> plans;
    // Called for every box while it is "open", before it is answered.
    std::function<void(const MessageBoxRequest&)> onBox;
    // Called for every Confirm dialog while it is "open", after onBox: it may tick,
    // filter and look into the dialog before the recorder answers.
    std::function<void(ConfirmPlanDialog&)> onPlan;

  private:
    bool answerYes_;
};

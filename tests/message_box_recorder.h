#pragma once

// Stands in for the message boxes during a test: records every box and answers
// Yes/No questions with a chosen answer.

#include <vector>

#include "gui/message_boxes.h"

class MessageBoxRecorder {
  public:
    explicit MessageBoxRecorder(bool answerYes = true) : answerYes_(answerYes) {
        SetMessageBoxPresenter([this](const MessageBoxRequest& request) {
            boxes.push_back(request);
            if (onBox) onBox(request);
            return request.buttons == BoxButtons::YesNo && answerYes_;
        });
    }
    ~MessageBoxRecorder() { SetMessageBoxPresenter(nullptr); }
    MessageBoxRecorder(const MessageBoxRecorder&) = delete;
    MessageBoxRecorder& operator=(const MessageBoxRecorder&) = delete;

    void AnswerYes(bool yes) { answerYes_ = yes; }

    std::vector<MessageBoxRequest> boxes;
    // Called for every box while it is "open", before it is answered.
    std::function<void(const MessageBoxRequest&)> onBox;

  private:
    bool answerYes_;
};

// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/session_job.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <utility>

// What the work waits for, shared with the calls it left in the job's queue (which may
// go after the job): the last change it sent of the window's state (a step, a progress)
// to be handed on, and the answer to its question. Once the job is abandoned nothing is
// waited for.
class TSessionJob::Channel {
  public:
    // A token for the change about to be sent, which ends its turn when it goes: when
    // the job has run the call that holds it, or dropped it.
    std::shared_ptr<void> ChangeTaken(const std::shared_ptr<Channel>& self) {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            changePending_ = true;
        }
        return std::shared_ptr<void>(nullptr, [self](void*) {
            {
                const std::lock_guard<std::mutex> lock(self->mutex_);
                self->changePending_ = false;
            }
            self->changed_.notify_all();
        });
    }
    void WaitUntilChangeShown() {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return !changePending_ || abandoned_; });
    }

    // Readies the channel for a question; false when the job is abandoned.
    bool QuestionAsked() {
        const std::lock_guard<std::mutex> lock(mutex_);
        answer_.reset();
        return !abandoned_;
    }
    void Answered(bool yes) {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            answer_ = yes;
        }
        changed_.notify_all();
    }
    // The answer to the question; No when the job is abandoned first.
    bool WaitForAnswer() {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return answer_.has_value() || abandoned_; });
        return answer_.value_or(false) && !abandoned_;
    }

    void Abandon() {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            abandoned_ = true;
        }
        changed_.notify_all();
    }
    bool Abandoned() const { return abandoned_; }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool changePending_ = false;
    std::optional<bool> answer_;
    std::atomic<bool> abandoned_ = false;  // set under Mutex, read without it
};

// The session's front end, called on the work's threads: everything goes to the job's
// queue, to be sent as the job's signals in the order it came. A change of the window's
// state (a step begun or ended, a progress) is sent only once the one before it has been
// handed on, so that the window shows each, as a picture of its own, before the next.
class TSessionJob::JobFrontEnd : public FrontEnd {
  public:
    JobFrontEnd(TSessionJob& job, std::shared_ptr<Channel> channel,
                std::function<bool()> stopRequested)
        : job_(job), channel_(std::move(channel)), stopRequested_(std::move(stopRequested)) {}

    void StepStarted(WorkStep step) override {
        shown_ = -1;
        read_ = 0;
        readSent_ = 0;
        Change([job = &job_, step] { Q_EMIT job->StepStarted(step); });
    }
    void Progress(int, int, int percent) override {
        SendEntriesRead();  // the reading's last count, before its progress
        if (percent == shown_) return;
        shown_ = percent;
        Change([job = &job_, percent] { Q_EMIT job->ProgressChanged(percent); });
    }
    void StepEnded(WorkStep step) override {
        Change([job = &job_, step] { Q_EMIT job->StepEnded(step); });
    }
    bool StopRequested() override { return channel_->Abandoned() || stopRequested_(); }
    void EntriesRead(qint64 entries) override {
        read_ = entries;
        const auto now = std::chrono::steady_clock::now();
        if (readSent_ != 0 &&
            now - readSentAt_ < std::chrono::milliseconds(TSessionJob::kEntriesReadInterval))
            return;
        readSentAt_ = now;
        SendEntriesRead();
    }

    Answer ConfirmRun(const RunPlan& plan, std::vector<bool>* leftOut) override {
        return Ask([job = &job_, &plan, leftOut] { Q_EMIT job->RunToConfirm(plan, leftOut); });
    }
    Answer ConfirmRunWithoutJournal(const QString& error) override {
        return Ask([job = &job_, &error] { Q_EMIT job->RunWithoutJournalToConfirm(error); });
    }
    Answer ConfirmUndo(const Journal& journal, int count, int runs, bool interrupted) override {
        return Ask([job = &job_, &journal, count, runs, interrupted] {
            Q_EMIT job->UndoToConfirm(journal, count, runs, interrupted);
        });
    }

  private:
    // Sends Call on the job's thread, after what was sent before it.
    void Post(std::function<void()> call) {
        QMetaObject::invokeMethod(&job_, std::move(call), Qt::QueuedConnection);
    }
    // Sends Call, a change of the window's state, once the change before has been handed on.
    void Change(std::function<void()> call) {
        channel_->WaitUntilChangeShown();
        Post([call = std::move(call), turn = channel_->ChangeTaken(channel_)] { call(); });
    }
    void SendEntriesRead() {
        if (read_ == readSent_) return;
        readSent_ = read_;
        Post([job = &job_, entries = read_] { Q_EMIT job->EntriesRead(entries); });
    }
    // Sends the question and waits for its answer.
    Answer Ask(std::function<void()> question) {
        if (!channel_->QuestionAsked()) return Answer::No;
        Post(std::move(question));
        return channel_->WaitForAnswer() ? Answer::Yes : Answer::No;
    }

    TSessionJob& job_;
    std::shared_ptr<Channel> channel_;
    std::function<bool()> stopRequested_;
    int shown_ = -1;  // the percentage sent last in the step
    // The entries read so far in the step, and the count sent last, and when.
    qint64 read_ = 0;
    qint64 readSent_ = 0;
    std::chrono::steady_clock::time_point readSentAt_;
};

TSessionJob::TSessionJob(std::function<bool()> stopRequested, QObject* parent)
    : QObject(parent),
      channel_(std::make_shared<Channel>()),
      frontEnd_(std::make_unique<JobFrontEnd>(*this, channel_, std::move(stopRequested))) {}

TSessionJob::~TSessionJob() {
    if (thread_ == nullptr) return;
    // Only when taken down before its end, as when the program quits meanwhile: the work
    // stops at its next question, progress or entry, and nothing it sends is handed on.
    channel_->Abandon();
    thread_->wait();
    delete thread_;
}

void TSessionJob::Start(Session session) {
    if (thread_ != nullptr || running_) return;
    running_ = true;
    thread_ =
        QThread::create([this, session = std::move(session)] { result_ = session(*frontEnd_); });
    connect(thread_, &QThread::finished, this, &TSessionJob::WorkEnded);
    thread_->start();
}

void TSessionJob::Reply(bool yes) {
    channel_->Answered(yes);
}

void TSessionJob::WorkEnded() {
    // The thread has finished its work; it is deleted once it has let go of itself.
    thread_->deleteLater();
    thread_ = nullptr;
    running_ = false;
    Q_EMIT Finished(result_);
}

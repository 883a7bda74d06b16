// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A session (a run, an undo) done as a job: the work goes on a thread of its own, and the
// job, on the thread that made it (the window's), hands on what the work says as signals
// there: each step, the progress, the entries read, the questions and, at the end, the
// result. That thread never waits for the work: a question is answered when it suits
// (Reply), and the work waits for the answer; the work also waits for each step and each
// progress to have been handed on before it sends the next, so that every one is shown.

#include <QObject>
#include <QThread>
#include <functional>
#include <memory>
#include <vector>

#include "app/front_end.h"
#include "app/sessions.h"

class TSessionJob : public QObject {
    Q_OBJECT

  public:
    // The work: a session, driven by the front end the job gives it.
    using Session = std::function<SessionResult(FrontEnd& frontEnd)>;

    // StopRequested is asked by the work, from its threads, whether to stop.
    explicit TSessionJob(std::function<bool()> stopRequested, QObject* parent = nullptr);
    // A job destroyed before it has finished stops the work, answers No to its question,
    // and waits for it to end: a window takes a job down only after Finished.
    ~TSessionJob() override;
    TSessionJob(const TSessionJob&) = delete;
    TSessionJob& operator=(const TSessionJob&) = delete;

    // Starts Session on a thread of its own; a job starts once.
    void Start(Session session);
    // From Start until Finished has been sent.
    bool Running() const { return running_; }
    // Answers the question last sent (one of the ...ToConfirm signals): the work goes on.
    void Reply(bool yes);

  Q_SIGNALS:
    // As the FrontEnd calls of the same names.
    void StepStarted(WorkStep step);
    void StepEnded(WorkStep step);
    // The step's progress reached Percent.
    void ProgressChanged(int percent);
    // While the folder is read: Entries entries have been read so far; at most about
    // every kEntriesReadInterval, and with the last count before the step's progress.
    void EntriesRead(qint64 entries);
    // The questions, each waiting for Reply; what they refer to stays as it is until then,
    // and LeftOut is filled, if at all, before it.
    void RunToConfirm(const RunPlan& plan, std::vector<bool>* leftOut);
    void RunWithoutJournalToConfirm(const QString& error);
    void UndoToConfirm(const Journal& journal, int count, int runs, bool interrupted);
    // The work has ended, its thread too.
    void Finished(const SessionResult& result);

  public:
    // How often, at most, EntriesRead is sent (in milliseconds).
    static constexpr int kEntriesReadInterval = 100;

  private:
    class Channel;
    class JobFrontEnd;

    void WorkEnded();

    std::shared_ptr<Channel> channel_;
    std::unique_ptr<JobFrontEnd> frontEnd_;
    QThread* thread_ = nullptr;
    SessionResult result_;  // written by the work, read once its thread has ended
    bool running_ = false;
};

#pragma once

#include "cli/ProblemLine.h"
#include "cli/SplitCommand.h"

#include <QString>
#include <utility>
#include <vector>

namespace bw {

// What is printed about one input cut side by side with others, kept until every input before
// it is printed: its lines in the order they came, each for standard error or output.
struct KeptLines {
    struct Line {
        bool error = false;
        QString text;
    };
    std::vector<Line> lines;
    bool failed = false;
};

// Answers the job from the arguments and turns its reports into the tool's messages: printed at
// once, or kept (see KeptLines) when the input is cut beside others.
class SplitCommand::Controls final : public JobControls {
public:
    Controls(SplitCommand& command, const Settings& settings)
        : m_command(command)
        , m_settings(settings) {}

    // The input about to be cut, with its progress label (empty: no progress shown), and
    // where its lines are kept (none: printed at once).
    void startInput(QString label, KeptLines* kept = nullptr) {
        m_label = std::move(label);
        m_kept = kept;
        m_failed = false;
    }
    QString tag() override { return m_settings.tag; }
    bool yield(double fractionOfFile) override {
        if (!m_label.isEmpty())
            m_command.m_console.progress(m_label, fractionOfFile);
        return !m_command.stopRequested();
    }
    void failed(const JobInput& input, const Problem& problem) override {
        m_failed = true;
        error(ProblemLine(problem, input.name));
    }
    void noticed(const JobInput& input, const Notice& notice) override {
        error(NoticeLine(notice, input.name));
    }
    bool stopWhileWaiting() override { return m_command.stopRequested(); }
    bool anyFailure() const { return m_failed; }

    // "PROGRAM: text" on standard error, now or when the input's turn comes.
    void error(const QString& text) {
        if (m_kept)
            m_kept->lines.push_back({true, text});
        else
            m_command.m_console.error(text);
    }
    void result(const QString& text) {
        if (m_kept)
            m_kept->lines.push_back({false, text});
        else
            m_command.printResult(text);
    }

    // The controls of the input this thread cuts beside others, or none.
    static Controls*& onThisThread() {
        thread_local Controls* cutting = nullptr;
        return cutting;
    }

private:
    SplitCommand& m_command;
    const Settings& m_settings;
    QString m_label;
    KeptLines* m_kept = nullptr;
    bool m_failed = false;
};

} // namespace bw

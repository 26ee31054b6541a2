#pragma once

#include "TestSupport.h"
#include "app/WindowTexts.h"
#include "core/PathFunctions.h"
#include "engine/pieces/PieceNames.h"
#include "engine/tags/TagSplitter.h"

#include <QFile>
#include <QString>
#include <QStringList>
#include <functional>
#include <utility>
#include <vector>

namespace bw::test {

// Answers like the command-line tool (pieces beside the input unless a folder is set) and
// records what the cutting asked and reported: each problem as the window reports it, by its
// statement number and description.
class RecordingControls final : public bw::SplitControls {
public:
    QString tagText;
    QString folder; // empty: beside the input
    std::vector<double> fractions;
    std::vector<std::pair<int, QString>> failures;
    std::vector<bw::Problem> problems;
    int tagReads = 0;
    // Called at every yield with its 1-based number; returns whether to go on.
    std::function<bool(int)> onYield;

    explicit RecordingControls(QString tag)
        : tagText(std::move(tag)) {}

    QString tag() override {
        ++tagReads;
        return tagText;
    }
    QString pieceBase(const QString& inputPath) override {
        return bw::OutputBase(folder.isEmpty() ? bw::GetFolderPath(inputPath) : folder, inputPath);
    }
    bool yield(double fractionOfFile) override {
        fractions.push_back(fractionOfFile);
        return onYield ? onYield(int(fractions.size())) : true;
    }
    void failed(const bw::Problem& problem) override {
        problems.push_back(problem);
        const bw::WindowReport report = bw::ReportOf(problem);
        failures.emplace_back(report.statement, report.description);
    }
};

} // namespace bw::test

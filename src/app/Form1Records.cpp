// The way of cutting and the record options: the Split menu's choices as the window shows,
// stores and restores them.
#include "app/Form1.h"
#include "core/SettingsStore.h"
#include "filelist/FileListView.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>

namespace bw {

namespace {
const QString kRecordOptionsLocation =
    QStringLiteral("in Tarnwell2021/08/31.Form1.RecordOptions_Click ");
} // namespace

const Form1::FrequencyCaptions& Form1::frequencyCaptions(CutWay way) {
    static const FrequencyCaptions tags{
        QStringLiteral("Split at each tag (where x is 1)"),
        QStringLiteral("Split every 1st, 2nd, 3rd or x tags where x is:"),
        QStringLiteral("How many tags go into each piece when splitting every x-th tag.")};
    static const FrequencyCaptions records{QStringLiteral("One record per piece"),
                                           QStringLiteral("Split every x records where x is:"),
                                           QStringLiteral("How many records go into each piece.")};
    return way == CutWay::Records ? records : tags;
}

void Form1::restoreCutWay(ReportedProcedure& procedure) {
    procedure.run(166, [&] { m_cutWay = CutWayFromText(m_store.read(keys::WayOfCutting)); });
    procedure.run(168, [&] { m_recordChoices = LoadRecordChoices(m_store); });
    procedure.run(170, [&] { applyCutWay(); });
}

void Form1::setCutWay(CutWay way) {
    if (m_run.isSplitting() || way == m_cutWay)
        return;
    m_cutWay = way;
    m_store.write(keys::WayOfCutting, CutWayText(way));
    applyCutWay();
}

// Records need no tag, so its frame is off; x counts records. Only captions change: fonts and
// places stay the layout's, and the tag captions come back exactly.
void Form1::applyCutWay() {
    const FrequencyCaptions& captions = frequencyCaptions(m_cutWay);
    m_frame1->setEnabled(m_cutWay == CutWay::Tags);
    m_option1->setText(captions.every);
    m_option2->setText(captions.everyX);
    m_text3->setAccessibleDescription(captions.xDescription);
}

void Form1::editRecordOptions() {
    if (m_run.isSplitting())
        return;
    ReportedProcedure procedure(m_dialogs, kRecordOptionsLocation);
    // The dialog offers the arrays of the first listed file.
    RecordOptionsForm form(m_recordChoices,
                           m_list->rowCount() > 0 ? m_list->rowText(1) : QString());
    bool accepted = false;
    procedure.run(100, [&] { accepted = m_dialogs.recordOptions(form); });
    if (!accepted)
        return;
    m_recordChoices = form.choices();
    procedure.run(102, [&] { StoreRecordChoices(m_store, m_recordChoices); });
}

} // namespace bw

/*
 * Reads frame names from the SPICE toolkit into a checkable list and turns check marks into axis
 * arrows on a body. spiceFrameNames gathers codes in cells that grow on demand and translates them
 * to names; loadFrameList sorts these into m_frameNames, and showFrames draws them all or the
 * filtered part. m_checkedFrames carries the check marks across redraws. A SPICE error stays set
 * until it is reset, so a failed call is followed by reset_c before the next one.
 */
#include "app/shell/frame_dialog.h"

#include "app/ephemeris/spice_error.h"
#include "app/ephemeris/spice_frame.h"
#include "app/view/simulation_settings.h"
#include "app/view/universe_view.h"
#include "tavril/scene/entity.h"
#include "tavril/visualizers/frame_visualizer.h"

#include "ui_frame_dialog.h"

#include "SpiceUsr.h"

#include <QRegExp>

#include <algorithm>
#include <vector>

using tavril::CountedPtr;
using tavril::Entity;
using tavril::FrameVisualizer;

namespace {

const char* const kAxes[] = { "X", "Y", "Z" };
const char* const kAxisTags[] = { ": X", ": Y", ": Z", ": -X", ": -Y", ": -Z" };

// An integer cell of any capacity, laid out as the toolkit's SPICEINT_CELL.
class IntegerCell {
public:
    // One block holds the toolkit's control area followed by the elements. The cell points into
    // this object's own vector, so it must be used in place and not copied.
    explicit IntegerCell(int capacity)
        : m_storage(std::size_t(SPICE_CELL_CTRLSZ + capacity), 0)
    {
        m_cell.dtype = SPICE_INT;
        m_cell.length = 0;
        m_cell.size = capacity;
        m_cell.card = 0;
        m_cell.isSet = SPICETRUE;
        m_cell.adjust = SPICEFALSE;
        // False makes the toolkit set up the control area when it first uses the cell.
        m_cell.init = SPICEFALSE;
        m_cell.base = m_storage.data();
        m_cell.data = m_storage.data() + SPICE_CELL_CTRLSZ;
    }

    SpiceCell* cell() { return &m_cell; }

private:
    std::vector<SpiceInt> m_storage;
    SpiceCell m_cell;
};

// Appends the codes one listing call gives for all frame classes. A cell too
// small for them makes the call fail: it is retried with twice the room up to
// the limit. Returns false, with the failure logged and reset, when the call
// fails at the limit.
bool listFrameCodes(void (*listing)(SpiceInt, SpiceCell*), int capacityLimit, std::vector<int>& codes)
{
    // With the default limit the attempts have room for 1000, 2000, 4000, 8000 and 16000 codes.
    // Any failure leads to a retry, as the cause is not examined.
    int capacity = std::min(InitialFrameCellCapacity, capacityLimit);
    for (;;) {
        IntegerCell cell(std::max(capacity, 0));
        listing(SPICE_FRMTYP_ALL, cell.cell());
        if (!failed_c()) {
            const int count = card_c(cell.cell());
            for (int i = 0; i < count; ++i) {
                // Codes are appended only after a successful call, so failed attempts leave the
                // list untouched.
                codes.push_back(SPICE_CELL_ELEM_I(cell.cell(), i));
            }
            return true;
        }
        if (capacity >= capacityLimit) {
            // The error has to be logged before reset_c clears it.
            SpiceError::instance()->checkError();
            reset_c();
            return false;
        }
        reset_c();
        // Doubles in 64 bits, so a large limit cannot overflow int.
        capacity = int(std::min(2LL * capacity, (long long)capacityLimit));
    }
}

void appendFrameNames(const std::vector<int>& codes, QStringList& names)
{
    for (int code : codes) {
        char name[SpiceError::FrameNameLength] = "";
        frmnam_c(code, SpiceError::FrameNameLength, name);
        if (failed_c()) {
            SpiceError::instance()->checkError();
            reset_c();
            // A failing code costs only its own name; without the reset the following toolkit
            // calls would fail too.
            continue;
        }
        // The toolkit leaves the name empty for a code it does not know.
        if (name[0] != '\0') {
            names.append(QString::fromLatin1(name));
        }
    }
}

} // namespace

QStringList spiceFrameNames(int capacityLimit)
{
    QStringList names;
    std::vector<int> codes;
    if (listFrameCodes(bltfrm_c, capacityLimit, codes)) {
        appendFrameNames(codes, names);
    }
    // Without this the built-in codes would be named a second time.
    codes.clear();
    if (listFrameCodes(kplfrm_c, capacityLimit, codes)) {
        appendFrameNames(codes, names);
    }
    return names;
}

FrameDialog::FrameDialog(SimulationSettings* settings)
    : m_ui(std::make_unique<Ui::FrameDialog>())
    , m_settings(settings)
{
    // setupUi also connects the slots by their names (on_, object, signal), so renaming a slot or
    // its widget breaks the link.
    m_ui->setupUi(this);
}

// Defined here because unique_ptr needs the complete Ui::FrameDialog to delete it.
FrameDialog::~FrameDialog() = default;

// Rebuilds the checked names from the body's tags: "IAU_MARS: X" gives IAU_MARS, while "IAU_MARS:
// -X" does not match. The list is not redrawn, so its check marks follow at the next showFrames.
void FrameDialog::setBody(Entity* body)
{
    m_body = body;
    m_checkedFrames.clear();
    if (!body || !body->visualizers()) {
        return;
    }
    for (const auto& [tag, visualizer] : *body->visualizers()) {
        if (!dynamic_cast<FrameVisualizer*>(visualizer.get())) {
            continue;
        }
        const QString name = QString::fromStdString(tag);
        if (name.contains(QLatin1String(": X"))) {
            m_checkedFrames.append(QString(name).remove(QLatin1String(": X")));
        }
    }
}

void FrameDialog::loadFrameList()
{
    m_ui->lineEdit->setText(QString());
    m_frameNames = spiceFrameNames();
    std::stable_sort(m_frameNames.begin(), m_frameNames.end(),
        [](const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseInsensitive) < 0; });
    showFrames(m_frameNames);
}

void FrameDialog::on_lineEdit_textChanged(const QString& text)
{
    // The text is a fragment of a regular expression; an invalid one matches nothing.
    const QRegExp pattern(QLatin1String(".*") + text + QLatin1String(".*"), Qt::CaseInsensitive, QRegExp::RegExp);
    QStringList shown;
    for (const QString& name : m_frameNames) {
        // exactMatch wants the whole name to fit, hence the wildcards on both sides: "mars" finds
        // IAU_MARS.
        if (pattern.exactMatch(name)) {
            shown.append(name);
        }
    }
    showFrames(shown);
}

void FrameDialog::on_listWidget_itemChanged(QListWidgetItem* item)
{
    if (!item || !m_body) {
        return;
    }
    const QString frameName = item->text();
    const std::string tagPrefix = frameName.toStdString();
    if (item->checkState() == Qt::Checked) {
        // The three arrows share this one frame object.
        auto frame = tavril::makeCounted<SpiceFrame>(frameName.toLatin1().toStdString());
        const double size = vectorArrowSize(m_body);
        for (const char* axis : kAxes) {
            auto arrow = tavril::makeCounted<FrameVisualizer>(axis, size);
            arrow->setFrame(frame);
            arrow->setFrameName(frameName.toLatin1().toStdString());
            arrow->setScale(m_settings->vectorScaleFactor());
            arrow->setVisible(true);
            arrow->setLabelEnabled(true);
            const std::string tag = tagPrefix + ": " + axis;
            arrow->setLabel(tag);
            m_body->setVisualizer(tag, arrow);
        }
        // Keeps each name in the list once, since removeOne below takes out a single entry.
        if (!m_checkedFrames.contains(frameName)) {
            m_checkedFrames.append(frameName);
        }
    } else if (item->checkState() == Qt::Unchecked) {
        for (const char* axisTag : kAxisTags) {
            m_body->removeVisualizer(tagPrefix + axisTag);
        }
        m_checkedFrames.removeOne(frameName);
    }
}

void FrameDialog::showFrames(const QStringList& names)
{
    QListWidget* list = m_ui->listWidget;
    // Deletes the old items, so no item pointer may be kept across a redraw.
    list->clear();
    for (int i = 0; i < names.size(); ++i) {
        // Complete before insertion, so that filling the list signals no item change.
        auto* item = new QListWidgetItem;
        item->setText(names[i]);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(m_checkedFrames.contains(names[i]) ? Qt::Checked : Qt::Unchecked);
        list->insertItem(i, item);
    }
}

/*
 * Asks which column of a velocity file holds each quantity and in which unit the velocities are
 * given, then turns the answers into StationInputOptions. There is one combo box per VelocityKey,
 * filled with the file's column names and preselected from choice.found, plus a unit box that
 * starts empty. Every change calls update, which shows the first problem found and enables OK only
 * when there is none. options returns a value only in that state.
 */
#include "panels/VelocityColumnsDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace ostrel {
namespace {

// One row of the form: its label, its name in messages, and whether it must map to a column.
struct Quantity {
    const char* label;  // shown beside its list
    const char* what;   // in the list's accessible name and in messages
    bool required;
};

// In the order of VelocityKey; lon and lat are required only for a table.
constexpr std::array<Quantity, kVelocityKeyCount> kQuantities = {{
    {"Station name:", "station name", false},
    {"Longitude:", "longitude", true},
    {"Latitude:", "latitude", true},
    {"East velocity:", "east velocity", true},
    {"North velocity:", "north velocity", true},
    {"East error:", "east error", false},
    {"North error:", "north error", false},
    {"Correlation:", "correlation", false},
}};

// options converts the chosen index back through this array, so its order is the order of the unit
// box.
constexpr std::array<const char*, 4> kUnits = {"mm/yr", "m/yr", "mm", "m"};

}  // namespace

VelocityColumnsDialog::VelocityColumnsDialog(const QString& fileName, const VelocityColumnChoice& choice,
                                             QWidget* parent)
    : QDialog(parent), choice_(choice) {
    const QString title = QStringLiteral("Columns of the velocities");
    setObjectName(QStringLiteral("VelocityColumns"));
    setWindowTitle(title);
    setAccessibleName(title);
    auto* intro = new QLabel(QStringLiteral("Which columns of %1 hold the stations' positions, velocities and "
                                            "errors, and in which unit are the velocities and their errors?")
                                 .arg(fileName),
                             this);
    intro->setWordWrap(true);

    auto* form = new QFormLayout;
    for (std::size_t k = 0; k < kVelocityKeyCount; ++k) {
        const Quantity& q = kQuantities[k];
        // Without needPosition, longitude and latitude come from the points themselves rather than
        // from a column.
        const bool fromPoints =
            !choice.needPosition && (k == std::size_t(VelocityKey::Lon) || k == std::size_t(VelocityKey::Lat));
        auto* box = new QComboBox(this);
        box->setObjectName(QStringLiteral("column_%1")
                               .arg(QString::fromLatin1(kVelocityKeys[k].data(), qsizetype(kVelocityKeys[k].size()))));
        box->setAccessibleName(QStringLiteral("Column of the %1").arg(QLatin1String(q.what)));
        // An optional quantity may have no column; a layer of points has its positions in them.
        if (!q.required || fromPoints) box->addItem(fromPoints ? QStringLiteral("the points") : QStringLiteral("none"));
        for (const std::string& name : choice.names)
            box->addItem(QString::fromStdString(name), QString::fromStdString(name));
        const int found = choice.found.index[k];
        const int offset = box->count() - int(choice.names.size());
        // offset is 1 when the extra item exists, else 0. Example: found 2 with offset 1 selects
        // index 3; found -1 selects the extra item, or -1 (the placeholder, counted as missing)
        // for a required quantity. A position taken from the points always selects index 0.
        box->setCurrentIndex(found >= 0 && !fromPoints ? found + offset : (offset > 0 ? 0 : -1));
        box->setPlaceholderText(QStringLiteral("choose a column"));
        connect(box, &QComboBox::currentIndexChanged, this, &VelocityColumnsDialog::update);
        form->addRow(QString::fromLatin1(q.label), box);
        boxes_[k] = box;
    }
    unit_ = new QComboBox(this);
    unit_->setObjectName(QStringLiteral("unit"));
    unit_->setAccessibleName(QStringLiteral("Unit of the velocities"));
    for (const char* u : kUnits) unit_->addItem(QString::fromLatin1(u));
    // No unit is taken for granted: a thousandfold mistake would pass unseen.
    unit_->setCurrentIndex(-1);
    unit_->setPlaceholderText(QStringLiteral("choose the unit"));
    connect(unit_, &QComboBox::currentIndexChanged, this, &VelocityColumnsDialog::update);
    form->addRow(QStringLiteral("Unit:"), unit_);

    problem_ = new QLabel(this);
    problem_->setObjectName(QStringLiteral("problem"));
    problem_->setWordWrap(true);
    buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons_->button(QDialogButtonBox::Ok)->setAccessibleName(QStringLiteral("OK"));
    buttons_->button(QDialogButtonBox::Cancel)->setAccessibleName(QStringLiteral("Cancel"));
    connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);

    setMinimumWidth(380);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addLayout(form);
    layout->addWidget(problem_);
    layout->addWidget(buttons_);
    update();
}

QString VelocityColumnsDialog::problem() const {
    QStringList missing;
    for (std::size_t k = 0; k < kVelocityKeyCount; ++k)
        if (boxes_[k]->currentIndex() < 0) missing << QLatin1String(kQuantities[k].what);
    if (missing.size() == 1) return QStringLiteral("Choose the column of the %1.").arg(missing.front());
    if (!missing.isEmpty()) {
        const QString last = missing.takeLast();
        // Example: with longitude, latitude and east velocity missing, this gives "Choose the
        // columns of the longitude, latitude and east velocity."
        return QStringLiteral("Choose the columns of the %1 and %2.").arg(missing.join(QStringLiteral(", ")), last);
    }
    for (std::size_t k = 0; k < kVelocityKeyCount; ++k)
        for (std::size_t j = 0; j < k; ++j) {
            const QString column = boxes_[k]->currentData().toString();
            // Each pair is checked once; the empty data of the extra items never clashes, so
            // several quantities may be "none".
            if (!column.isEmpty() && column == boxes_[j]->currentData().toString())
                return QStringLiteral("%1 is chosen for both the %2 and the %3.")
                    .arg(column, QLatin1String(kQuantities[j].what), QLatin1String(kQuantities[k].what));
        }
    const bool east = !boxes_[std::size_t(VelocityKey::Se)]->currentData().toString().isEmpty();
    const bool north = !boxes_[std::size_t(VelocityKey::Sn)]->currentData().toString().isEmpty();
    // One error column without the other is refused.
    if (east != north) return QStringLiteral("Choose both errors, or neither.");
    if (unit_->currentIndex() < 0) return QStringLiteral("Choose the unit of the velocities and their errors.");
    return {};
}

std::optional<StationInputOptions> VelocityColumnsDialog::options() const {
    // Returns nothing while problem() is non-empty, so the unit index below is never -1.
    if (!problem().isEmpty()) return std::nullopt;
    StationInputOptions o;
    o.layout = choice_.layout;
    for (std::size_t k = 0; k < kVelocityKeyCount; ++k)
        o.columns.emplace_back(std::string(kVelocityKeys[k]), boxes_[k]->currentData().toString().toStdString());
    o.unitsPerMetre = unitsPerMetreForName(kUnits[std::size_t(unit_->currentIndex())]);
    return o;
}

// Runs after every box change and once at the end of construction, so the message and the OK
// button always follow the current choices.
void VelocityColumnsDialog::update() {
    const QString why = problem();
    problem_->setText(why);
    problem_->setVisible(!why.isEmpty());
    buttons_->button(QDialogButtonBox::Ok)->setEnabled(why.isEmpty());
}

}  // namespace ostrel

/*
 * Presents the document's stations as a nineteen-column table model. A row number is a display
 * row, which stationAt maps to a stored station index through the document's display order; an
 * empty or short order maps a row to itself. The document's insert, remove, edit and reset signals
 * drive the model's row notifications, while sort writes a new display order back to the document.
 * Edits reach the document through setStationValue only when the value really changes. Drags turn
 * rows into text through the document's rowsText, and drops only pass an acceptable file path on
 * through fileDropped.
 */
#include "panels/StationTableModel.h"

#include <QLocale>
#include <QMimeData>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "document/MyDocument.h"

namespace ostrel {

namespace {
// The catalogue of the table columns shown after the four fixed ones, by station format.
const std::vector<int> kFormatColumns[10] = {{14, 16},   {4, 14, 15, 16}, {11, 12},     {4, 11, 12, 13},
                                             {5, 7},     {4, 5, 7, 9},    {5, 6, 7, 8}, {4, 5, 6, 7, 8, 9, 10},
                                             {5, 7, 17}, {4, 5, 7, 9, 17}};

// Numbers in plain decimals (0.00009, not 9e-05), every digit needed to read back the same value.
QString cText(double v) {
    // Nonzero magnitudes of 1e15 or more, or below 1e-9, fall back to 'g', which uses exponent
    // notation there, so huge or tiny values do not become long runs of digits; zero and
    // everything in between use fixed notation, still with the shortest exact digits.
    if (v != 0 && (std::fabs(v) >= 1e15 || std::fabs(v) < 1e-9))
        return QLocale::c().toString(v, 'g', QLocale::FloatingPointShortest);
    return QLocale::c().toString(v, 'f', QLocale::FloatingPointShortest);
}
}  // namespace

StationTableModel::StationTableModel(MyDocument* document, QObject* parent)
    : QAbstractTableModel(parent), doc_(document), rows_(int(document->stations().size())) {
    // shownColumns_ starts with the format's columns only, without the correlation column;
    // setShownColumns replaces the list.
    shownColumns_ = columnsOfFormat(doc_->stationsFormat());
    connect(doc_, &MyDocument::stationAboutToBeInserted, this, &StationTableModel::stationAboutToBeInserted);
    connect(doc_, &MyDocument::stationInserted, this, &StationTableModel::stationInserted);
    connect(doc_, &MyDocument::stationAboutToBeRemoved, this, &StationTableModel::stationAboutToBeRemoved);
    connect(doc_, &MyDocument::stationRemoved, this, &StationTableModel::stationRemoved);
    connect(doc_, &MyDocument::stationsEdited, this,
            [this](int first, int last, const QString&) { stationsEdited(first, last); });
    // A whole-list change is bracketed as a model reset; rows_ is reread between begin and end, so
    // views see the new count only after endResetModel.
    connect(doc_, &MyDocument::stationsAboutToBeReset, this, [this] { beginResetModel(); });
    connect(doc_, &MyDocument::stationsReset, this, [this] {
        rows_ = int(doc_->stations().size());
        endResetModel();
    });
}

// An empty display order counts as the stored order, matching stationAt, which then maps each row
// to itself. Example: {0,1,2} is the stored order, {1,0,2} is not.
bool StationTableModel::inStoredOrder() const {
    const auto& order = doc_->displayOrder();
    for (std::size_t r = 0; r < order.size(); ++r)
        if (order[r] != int(r)) return false;
    return true;
}

void StationTableModel::stationAboutToBeInserted(int index) {
    // The choice is made before the change and kept in resetting_, so the matching stationInserted
    // ends the same kind of operation it began, whatever the order looks like afterwards.
    resetting_ = !inStoredOrder();
    if (resetting_)
        beginResetModel();
    else
        beginInsertRows({}, index, index);
}

void StationTableModel::stationInserted(int) {
    // rows_ must hold the new count before the end call, because views query rowCount when the
    // insertion is announced as done.
    rows_ = int(doc_->stations().size());
    if (resetting_)
        endResetModel();
    else
        endInsertRows();
    resetting_ = false;
}

void StationTableModel::stationAboutToBeRemoved(int index) {
    // The same choice as for insertion, taken while the station is still in the list.
    resetting_ = !inStoredOrder();
    if (resetting_)
        beginResetModel();
    else
        beginRemoveRows({}, index, index);
}

void StationTableModel::stationRemoved(int) {
    rows_ = int(doc_->stations().size());
    if (resetting_)
        endResetModel();
    else
        endRemoveRows();
    resetting_ = false;
}

void StationTableModel::stationsEdited(int first, int last) {
    // With no rows or an empty range there is nothing to repaint.
    if (rows_ == 0 || first > last) return;
    // The rows showing stations first..last: the same numbers in the stored order, else the span
    // of their display rows.
    int top = first, bottom = last;
    if (!inStoredOrder()) {
        top = rows_;
        bottom = -1;
        const auto& order = doc_->displayOrder();
        // Example: display order {2,0,1} with first = last = 0 finds the station at display row 1,
        // so top = bottom = 1.
        for (std::size_t r = 0; r < order.size(); ++r)
            if (order[r] >= first && order[r] <= last) {
                top = std::min(top, int(r));
                bottom = std::max(bottom, int(r));
            }
    }
    // Clamping keeps the indexes inside the model; when no display row shows a station in range,
    // top stays rows_ and bottom -1, so nothing is emitted.
    top = std::max(top, 0);
    bottom = std::min(bottom, rows_ - 1);
    // One field edited may change derived ones (final positions, azimuth, magnitude): whole rows.
    if (top <= bottom) emit dataChanged(index(top, 0), index(bottom, kColumnCount - 1));
}

QString StationTableModel::columnTitle(int column, const std::string& cf) {
    // Only the exact strings "LL" and "UTM" change the titles; any other format gets the plain
    // ones, and an unknown column gets an empty title.
    const bool ll = cf == "LL", utm = cf == "UTM", geo = ll || utm;
    switch (column) {
        case 0:
            return QStringLiteral("Active");
        case 1:
            return QStringLiteral("Name");
        case 2:
            return ll ? QStringLiteral("X1(long)") : utm ? QStringLiteral("X1(east)") : QStringLiteral("X1");
        case 3:
            return ll ? QStringLiteral("X2(lat)") : utm ? QStringLiteral("X2(north)") : QStringLiteral("X2");
        case 4:
            return QStringLiteral("X3(up)");
        case 5:
            return geo ? QStringLiteral("u1(east)") : QStringLiteral("u1");
        case 6:
            return geo ? QStringLiteral("u_err1(east)") : QStringLiteral("u_err1");
        case 7:
            return geo ? QStringLiteral("u2(north)") : QStringLiteral("u2");
        case 8:
            return geo ? QStringLiteral("u_err2(north)") : QStringLiteral("u_err2");
        case 9:
            return QStringLiteral("u3(up)");
        case 10:
            return QStringLiteral("u_err3(up)");
        case 11:
            return ll ? QStringLiteral("x1(long)") : utm ? QStringLiteral("x1(east)") : QStringLiteral("x1");
        case 12:
            return ll ? QStringLiteral("x2(lat)") : utm ? QStringLiteral("x2(north)") : QStringLiteral("x2");
        case 13:
            return QStringLiteral("x3(up)");
        case 14:
            return QStringLiteral("Azimuth u");
        case 15:
            return QStringLiteral("Plunge u");
        case 16:
            return QStringLiteral("Magnitude u");
        case 17:
            return QStringLiteral("Error");
        case 18:
            return geo ? QStringLiteral("Corr(east,north)") : QStringLiteral("Corr(u1,u2)");
        default:
            return {};
    }
}

std::vector<int> StationTableModel::columnsOfFormat(int stationsFormat) {
    std::vector<int> columns = {0, 1, 2, 3};
    // A format outside 0 to 9 gets only the four fixed columns. Example: format 3 gives 0, 1, 2,
    // 3, 4, 11, 12, 13.
    if (stationsFormat >= 0 && stationsFormat <= 9)
        columns.insert(columns.end(), kFormatColumns[stationsFormat].begin(), kFormatColumns[stationsFormat].end());
    return columns;
}

std::vector<int> StationTableModel::columnsOfDocument(const MyDocument& document) {
    std::vector<int> columns = columnsOfFormat(document.stationsFormat());
    const auto& st = document.stations();
    // The correlation column is appended last, after the format's columns, as soon as one station
    // has a value.
    if (std::any_of(st.begin(), st.end(), [](const Station& s) { return s.u12Corr().has_value(); }))
        columns.push_back(kCorrelationColumn);
    return columns;
}

int StationTableModel::stationAt(int row) const {
    const auto& order = doc_->displayOrder();
    // Rows outside the display order map to themselves; callers still check the result against the
    // station count.
    return row >= 0 && std::size_t(row) < order.size() ? order[std::size_t(row)] : row;
}

int StationTableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }
int StationTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumnCount; }

QVariant StationTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows_) return {};
    // stationAt can give an index past the station list when rows_ and the order disagree; such a
    // row shows nothing.
    if (std::size_t(stationAt(index.row())) >= doc_->stations().size()) return {};
    const Station& s = doc_->stations()[std::size_t(stationAt(index.row()))];
    const int c = index.column();
    if (c == 0) {
        // The active column has no text, only a check box and a spoken state.
        if (role == Qt::CheckStateRole) return s.active() ? Qt::Checked : Qt::Unchecked;
        if (role == Qt::AccessibleTextRole) return s.active() ? QStringLiteral("active") : QStringLiteral("inactive");
        return {};
    }
    if (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::AccessibleTextRole &&
        role != Qt::TextAlignmentRole)
        return {};
    // Names get no alignment value, so the view's default applies; numbers are right-aligned.
    if (c == 1) return role == Qt::TextAlignmentRole ? QVariant() : QString::fromStdString(s.stationName());
    if (role == Qt::TextAlignmentRole) return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    const auto* n = s.numberForKey(kColumnKeys[c]);
    // No field for the key, or a field with no value, gives an empty cell.
    if (!n || !*n) return QString();
    return cText(**n);
}

bool StationTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || index.row() >= rows_) return false;
    const int c = index.column();
    const int station = stationAt(index.row());
    if (std::size_t(station) >= doc_->stations().size()) return false;
    const std::string_view key = kColumnKeys[c];
    if (c == 0) {
        if (role != Qt::CheckStateRole) return false;
        const bool active = value.toInt() == Qt::Checked;
        // Setting the state a station already has returns false without touching the document, so
        // no edit is made.
        if (active == doc_->stations().at(std::size_t(station)).active()) return false;
        return doc_->setStationValue(station, key, active);
    }
    if (role != Qt::EditRole) return false;
    const QString text = value.toString().trimmed();
    if (c == 1) {
        // Names are compared after trimming; an unchanged name makes no edit.
        if (text.toStdString() == doc_->stations().at(std::size_t(station)).stationName()) return false;
        return doc_->setStationValue(station, key, text.toStdString());
    }
    std::optional<double> number;
    // Empty text leaves number as nullopt, which clears the value.
    if (!text.isEmpty()) {
        bool ok = false;
        const double v = QLocale::c().toDouble(text, &ok);
        // Text that does not parse in the C locale (so a comma decimal is refused) or that parses
        // to infinity or NaN is reported through editRefused and the cell keeps its value; the row
        // in the message is the 1-based display row.
        if (!ok || !std::isfinite(v)) {
            const QString name = QString::fromStdString(doc_->stations().at(std::size_t(station)).stationName());
            emit editRefused(QStringLiteral("“%1” is not a finite number. Column “%2” of station “%3” (row %4) "
                                            "keeps its value; an empty cell means no value.")
                                 .arg(text, columnTitle(c, doc_->coordinatesFormat()), name)
                                 .arg(index.row() + 1));
            return false;
        }
        number = v;
    }
    const auto* old = doc_->stations().at(std::size_t(station)).numberForKey(key);
    // An equal old value, including absent against empty, makes no edit; a key with no field skips
    // this test.
    if (old && std::optional<double>(*old) == number) return false;
    return doc_->setStationValue(station, key, number);
}

QVariant StationTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole) return {};
    // Row headers count display rows from 1, so after a sort they still read 1, 2, 3 rather than
    // following the stations.
    if (orientation == Qt::Vertical) return section + 1;
    return columnTitle(section, doc_->coordinatesFormat());
}

Qt::ItemFlags StationTableModel::flags(const QModelIndex& index) const {
    // The invalid index stands for the table itself, so drops on empty space are accepted.
    if (!index.isValid()) return Qt::ItemIsDropEnabled;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
    if (index.column() == 0) return f | Qt::ItemIsUserCheckable;
    // The correlation comes with the velocities it belongs to and is not typed in.
    return index.column() == kCorrelationColumn ? f : f | Qt::ItemIsEditable;
}

void StationTableModel::sort(int column, Qt::SortOrder order) {
    // Nothing happens on an empty table or for a column outside 0 to 18.
    if (column < 0 || column >= kColumnCount || rows_ == 0) return;
    const auto& st = doc_->stations();
    std::vector<int> perm(st.size());
    // perm starts as the identity over stored indices; stable_sort then keeps equal keys in stored
    // order.
    std::iota(perm.begin(), perm.end(), 0);
    const std::string_view key = kColumnKeys[column];
    const bool up = order == Qt::AscendingOrder;
    // Absent values go last in either direction; ties keep the stored order.
    if (column == 0) {
        std::stable_sort(perm.begin(), perm.end(), [&](int a, int b) {
            // Ascending puts inactive stations first, descending puts active ones first.
            return up ? st[a].active() < st[b].active() : st[a].active() > st[b].active();
        });
    } else if (column == 1) {
        std::stable_sort(perm.begin(), perm.end(), [&](int a, int b) {
            const std::string& x = st[std::size_t(a)].stationName();
            const std::string& y = st[std::size_t(b)].stationName();
            return up ? x < y : x > y;
        });
    } else {
        // The column's values taken once: looking each up by its key in every comparison is slow.
        std::vector<double> values(st.size());
        for (std::size_t i = 0; i < st.size(); ++i) {
            const auto& v = *st[i].numberForKey(key);
            // Absent values become NaN, so one comparison handles them.
            values[i] = v ? *v : std::numeric_limits<double>::quiet_NaN();
        }
        std::stable_sort(perm.begin(), perm.end(), [&](int a, int b) {
            const double x = values[std::size_t(a)], y = values[std::size_t(b)];
            // With any NaN the result is true only when x is a number and y is not, so numbers
            // come before NaN in both directions and two NaN compare equal. Example: values 3,
            // NaN, 1 sorted ascending give the order 2, 0, 1; descending gives 0, 2, 1.
            if (std::isnan(x) || std::isnan(y)) return !std::isnan(x) && std::isnan(y);
            return up ? x < y : x > y;
        });
    }
    // The layout signals wrap the new order so views learn that rows were rearranged, not added or
    // removed; rows_ stays the same.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    doc_->setDisplayOrder(std::move(perm));
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

QString StationTableModel::rowsText(std::vector<int> rows, const std::vector<int>& columns) const {
    // The first column (the active switch) is not copied.
    std::vector<std::string_view> keys;
    for (std::size_t i = 1; i < columns.size(); ++i) {
        const int c = columns[i];
        // Columns outside 1 to 18 get an empty key; the document's rowsText receives one key per
        // column after the first.
        keys.push_back(c >= 1 && c < kColumnCount ? kColumnKeys[c] : std::string_view());
    }
    return doc_->rowsText(std::move(rows), keys);
}

QStringList StationTableModel::mimeTypes() const {
    return {QStringLiteral("text/plain"), QStringLiteral("text/uri-list")};
}

QMimeData* StationTableModel::mimeData(const QModelIndexList& indexes) const {
    std::vector<int> rows;
    // Qt passes one index per dragged cell, so a row appears once per selected cell; the rows go
    // to rowsText as collected, over shownColumns_.
    for (const QModelIndex& i : indexes) rows.push_back(i.row());
    auto* data = new QMimeData;
    data->setText(rowsText(rows, shownColumns_));
    return data;
}

QString StationTableModel::acceptableDroppedFile(const QMimeData* data) {
    if (!data || !data->hasUrls()) return {};
    QStringList paths;
    // Only local file URLs are passed to the document, which picks the file.
    for (const QUrl& url : data->urls())
        if (url.isLocalFile()) paths << url.toLocalFile();
    return MyDocument::acceptableDroppedFile(paths);
}

bool StationTableModel::canDropMimeData(const QMimeData* data, Qt::DropAction, int, int, const QModelIndex&) const {
    return !acceptableDroppedFile(data).isEmpty();
}

bool StationTableModel::dropMimeData(const QMimeData* data, Qt::DropAction, int, int, const QModelIndex&) {
    const QString path = acceptableDroppedFile(data);
    // The model does not read the file; it only emits fileDropped with the path.
    if (!path.isEmpty()) emit fileDropped(path);
    return true;
}

void StationTableModel::refresh() {
    const int n = int(doc_->stations().size());
    // A change in count needs a reset; an unchanged count just repaints every cell.
    if (n != rows_) {
        beginResetModel();
        rows_ = n;
        endResetModel();
    } else if (n > 0) {
        emit dataChanged(index(0, 0), index(n - 1, kColumnCount - 1));
    }
    // Titles depend on the coordinates format, so they are re-announced on every refresh.
    emit headerDataChanged(Qt::Horizontal, 0, kColumnCount - 1);
}

}  // namespace ostrel

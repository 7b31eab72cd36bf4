#pragma once

#include <QAbstractTableModel>
#include <QFontMetrics>
#include <QStringList>
#include <optional>

class Dataset;
class DomainList;
struct ListChange;

// Adapts the domain list to a grid: a chosen set of its fields as columns, each with a heading.
// It holds no rows of its own; every value is read from the list's rows when drawn, and the
// list's resets, removals and additions (DomainList::changed) are passed on as the matching model
// changes.
class DomainListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    // The domain list: five columns a1, a9, a2, a3, a6 under the default headings.
    explicit DomainListModel(QObject* parent = nullptr);

    // The expiry status (an expiry::Status as int) of a row, read from its a6.
    static constexpr int ExpiryStatusRole = Qt::UserRole + 1;
    // Any columns: field names of the dataset and their default headings, in column order.
    DomainListModel(const QStringList& fields, const QStringList& headings, QObject* parent = nullptr);

    void setList(const DomainList* list);
    const DomainList* list() const { return m_list; }

    static const QStringList& defaultHeadings(); // "域名", "报价", "说明", "注册商", "到期"
    static const QStringList& fieldNames();      // a1, a9, a2, a3, a6
    // Every field the list can show, in the order its columns stand: the five above, then 注册日期 (a5),
    // 管理地址 (a4), 备注 (a7) and 管理密码 (a8).
    static const QStringList& choosableFields();
    static QString headingOf(const QString& field);

    // Shows or hides the column of one of choosableFields(), at its place among those shown.
    void setColumnShown(const QString& field, bool shown);
    bool isColumnShown(const QString& field) const { return m_fields.contains(field); }
    QStringList shownFields() const { return m_fields; }
    // 管理密码 is shown as "••••••" unless asked.
    void setPasswordsShown(bool shown);
    bool passwordsShown() const { return m_passwordsShown; }
    // The room a column's text has (its width less the cell's margins), drawn with `metrics`: a text wider
    // than that is cut off with an ellipsis, and only then is it the cell's tool tip.
    void setTextRoom(const QFontMetrics& metrics, const QList<int>& room);
    // The text a cell shows (a password masked, the lines of a note on one line, controls of writing
    // direction shown inert).
    QString displayText(int row, int column) const;

    // The heading after a click sorted its column: the old heading without blanks at either end and
    // without an earlier mark ("∧" or "∨", taken off as the last character), then " ∧" (ascending)
    // or " ∨" (descending).
    static QString markedHeading(const QString& heading, bool ascending);
    // The heading without its mark, as markedHeading() takes it off; whether it has one.
    static QString unmarkedHeading(const QString& heading);
    static bool isMarked(const QString& heading);

    QString fieldName(int column) const { return m_fields.value(column); }
    void setHeading(int column, const QString& text);
    QString heading(int column) const { return m_headings.value(column); }
    // The first `columns` headings (all by default) back to their default texts.
    void resetHeadings(int columns = -1);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    void refreshFieldMap();
    void follow(const ListChange& change);
    QVariant expiryData(const QModelIndex& index, int role) const;
    QVariant toolTip(const QModelIndex& index) const;
    QString cellText(int row, int column) const; // displayText() before the direction controls are made inert
    const DomainList* m_list = nullptr;
    const Dataset* m_dataset = nullptr; // its rows
    int m_expiryField = -1;             // a6 in the dataset
    int m_expiryColumn = -1;            // the column showing a6, if any
    QStringList m_fields;
    QStringList m_defaultHeadings;
    QStringList m_headings;
    QList<int> m_fieldIndex;
    bool m_passwordsShown = false;
    std::optional<QFontMetrics> m_metrics;
    QList<int> m_room;
};

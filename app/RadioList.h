#pragma once

#include <QAbstractListModel>
#include <QJsonObject>
#include <QList>
#include <QStyledItemDelegate>

// The radio list's rows, drawn on demand so that a long list costs nothing up front.
class RadioListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { DetailLineRole = Qt::UserRole + 1 };

    explicit RadioListModel(const QList<QJsonObject> &entries, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    void reloadData();

    // The row's two lines: the name (or "Radio"), and address · Enabled/Disabled.
    static QString titleLine(const QJsonObject &entry);
    static QString detailLine(const QJsonObject &entry);

private:
    const QList<QJsonObject> &m_entries;
};

class RadioRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

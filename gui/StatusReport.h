#pragma once

#include <QObject>
#include <QString>

// What the status line says, and the failure details its tool tip carries. Every controller
// reports here; the window shows it.
class StatusReport : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(QString toolTip READ toolTip WRITE setToolTip NOTIFY toolTipChanged)
public:
    using QObject::QObject;

    QString text() const { return m_text; }
    QString toolTip() const { return m_toolTip; }

public slots:
    void setText(const QString &text);
    void setToolTip(const QString &toolTip);

signals:
    void textChanged(const QString &text);
    void toolTipChanged(const QString &toolTip);

private:
    QString m_text = QStringLiteral("Ready");
    QString m_toolTip;
};

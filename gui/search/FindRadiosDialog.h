#pragma once

#include "platform/Json.h"

#include <QDialog>
#include <QList>
#include <QStringList>

class Dialogs;
class ElidingLabel;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class RadioSearch;

// Where to look and what answered: a range, checked before anything is sent, the search as it
// goes, and the radios found with a checkbox each. Those the configuration lists already are
// shown unchecked, and cannot be checked.
class FindRadiosDialog : public QDialog {
    Q_OBJECT
public:
    FindRadiosDialog(const QString &executable, const QStringList &suggestedRanges, QList<platform::JsonObject> listed,
        const Dialogs &dialogs, QWidget *parent);

    // The radios checked when Add was chosen, in the order they were found.
    QList<platform::JsonObject> chosenRadios() const;
    RadioSearch &search() const { return *m_search; }

public slots:
    void startSearch();
    void reject() override;

private:
    void build(const QStringList &suggestedRanges);
    void showProgress(int tried, int total);
    void showRadio(const platform::JsonObject &radio);
    void showFinished();
    void showFailure(const QString &message);
    void showMessage(const QString &message);
    void followChecks();
    void setSearching(bool searching);

    const Dialogs &m_dialogs;
    const QList<platform::JsonObject> m_listed;
    RadioSearch *m_search = nullptr;
    QString m_range; // as typed, for what the search says about it
    QList<platform::JsonObject> m_found;
    QComboBox *m_rangeField = nullptr;
    QPushButton *m_searchButton = nullptr;
    ElidingLabel *m_message = nullptr;
    QProgressBar *m_progress = nullptr;
    QLabel *m_progressText = nullptr;
    QTreeWidget *m_results = nullptr;
    QPushButton *m_addButton = nullptr;
};

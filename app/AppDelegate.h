#pragma once

#include "app/ElidingLabel.h" // complete, so that users of the fields read them as labels
#include "config/Rewrite.h"
#include "platform/Json.h"
#include "platform/Places.h"

#include <QFont>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>

class QCheckBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QListView;
class QMainWindow;
class QMenu;
class QMenuBar;
class QPushButton;
class QTimer;
class QWidget;
class RadioListModel;
class ServiceButton;

// The application controller: owns the window and every control, the draft,
// the radio list and the gates. Its operations are defined in the folder of
// their concern (app/, config/, service/, uninstall/).
class AppDelegate : public QObject {
    Q_OBJECT
public:
    explicit AppDelegate(platform::Places places, QObject *parent = nullptr);
    ~AppDelegate() override;

    // ---- fields ----
    QPointer<QMainWindow> window;
    QString editor; // the draft: the whole text of the configuration document being edited
    QLabel *status = nullptr;
    QString configURL; // places().configFile()
    ServiceButton *enableButton = nullptr;
    QLabel *serviceState = nullptr;
    QLabel *serviceStartup = nullptr;
    QTimer *serviceTimer = nullptr;
    bool checkingService = false;
    bool serviceStateKnown = false; // set by the first completed status check; the service button waits for it
    QListView *table = nullptr;
    ElidingLabel *detailTitle = nullptr;
    QMap<QString, ElidingLabel *> values;
    QCheckBox *enabledButton = nullptr;
    QPushButton *removeButton = nullptr;
    QList<platform::JsonObject> entries;
    bool busy = false;

    const platform::Places &places() const { return m_places; }

    // ---- app/: launch, window, list, dialog ----
    void applicationDidFinishLaunching();
    void buildMenus();
    void buildWindow();
    QLabel *label(const QString &text, int size, QFont::Weight weight = QFont::Normal, bool secondary = false);
    QHBoxLayout *row();
    QPushButton *button(const QString &title, void (AppDelegate::*action)());

    int numberOfRows() const;
    int selectedRow() const;
    void selectRow(int row);
    void tableViewSelectionDidChange();
    void updateDetails();
    void showFolder();

    bool dialog(const QString &title, const QString &detail = {}, const QString &question = {}, bool cancel = false,
        QLineEdit *input = nullptr);
    void alert(const QString &title);

    // ---- config/: the draft and the radios ----
    void reload();
    void refreshRadios();
    void showRadios(QList<platform::JsonObject> listed); // as refreshRadios() does, from radios at hand
    void json(const platform::JsonValue &document);
    void emptyConfig();
    void save();
    void writeConfig();
    void addRadio();
    void importConfig();
    void toggleRadio();
    void removeRadio();
    void replaceEntries();
    void newConfig();

    // ---- service/: the background service ----
    void refreshService();
    void manageService(const QString &action);
    void enableService();
    void offerServiceRefresh();

    // ---- uninstall/ ----
    void removeService();
    void finishUninstall(); // what follows a successful "remove"
    void finishDataRemoval();
    void removeInstalledAppWithAuthorization(const QString &location);

signals:
    // Emitted when an operation's background work has come back and been shown;
    // tests wait on these instead of on time.
    void serviceChecked();
    void serviceActionFinished();
    void saveFinished();
    void discoveryFinished();

private:
    bool writeDraft(const platform::JsonValue &document);

    rewrite::ReadDraft m_read; // the draft as last read or written
    platform::Places m_places;
    RadioListModel *m_model = nullptr;
    QMenuBar *m_menuBar = nullptr;
};

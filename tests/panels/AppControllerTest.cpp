// The application controller: the "emptyDocumentFlag" preference and its window, and quitting
// with unsaved documents.

#include <QCheckBox>
#include <QSettings>
#include <QTest>

#include "PanelsTestSupport.h"
#include "document/MyDocument.h"
#include "panels/AppController.h"
#include "panels/DocumentWindow.h"
#include "panels/PreferencesDialog.h"

namespace ostrel {

class AppControllerTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QCoreApplication::setOrganizationName(QStringLiteral("OstrelTest"));
        QSettings().clear();
    }

    void emptyDocumentAtStartFollowsThePreference() {
        {
            AppController app;
            app.start({});
            QCOMPARE(app.windows().size(), 1);  // a fresh user gets an empty document
            app.showPreferencePanel();
            QCheckBox* box = app.preferences()->newEmptyDocButton();
            QVERIFY(box->isChecked());
            QTest::mouseClick(box, Qt::LeftButton);
            QVERIFY(!QSettings().value(QStringLiteral("emptyDocumentFlag")).toBool());
        }
        AppController app;
        app.start({});
        QCOMPARE(app.windows().size(), 0);
        QSettings().clear();
    }

    void quitStopsAtTheFirstCancel() {
        testing::ScriptedQuestions q;
        AppController app;
        DocumentWindow* first = app.newDocument();
        DocumentWindow* second = app.newDocument();
        first->document()->updateChangeCount();
        second->document()->updateChangeCount();
        q.answers = {QStringLiteral("Don't Save"), QStringLiteral("Cancel")};
        QVERIFY(!app.quit());
        QCOMPARE(q.titles.size(), 2);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(app.windows().size(), 1);
        app.windows().front()->document()->setClean();
    }
};

}  // namespace ostrel

QTEST_MAIN(ostrel::AppControllerTest)
#include "AppControllerTest.moc"

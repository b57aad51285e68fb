// The progress panel: quick work never shows it, long work does, and its Cancel raises the flag the
// work polls.

#include <QPushButton>
#include <QTest>

#include "panels/ProgressPanel.h"

namespace ostrel {

class ProgressPanelTest : public QObject {
    Q_OBJECT

private slots:
    void appearsOnlyForLongWorkAndCancels() {
        ProgressPanel panel;
        panel.start(QStringLiteral("Computing. PLEASE WAIT"), false, true);
        panel.updateProgressIndicator(10);
        QVERIFY(!panel.isVisible());
        QTest::qWait(int(ProgressPanel::kShowDelayMs) + 60);
        panel.updateProgressIndicator(10);
        QVERIFY(panel.isVisible());
        QCOMPARE(panel.value(), 20.0);
        QVERIFY(!panel.cancelled());
        QPushButton* cancel = panel.findChild<QPushButton*>();
        QVERIFY(cancel && cancel->isVisible());
        QTest::mouseClick(cancel, Qt::LeftButton);
        QVERIFY(panel.cancelFlag().load());
        panel.finish();
        QVERIFY(!panel.isVisible());

        // The next work starts uncancelled, without Cancel when it cannot stop.
        panel.start(QStringLiteral("Saving data. PLEASE WAIT"), true);
        QVERIFY(!panel.cancelled());
        QVERIFY(panel.isIndeterminate());
        QVERIFY(cancel->isHidden());
        panel.finish();
    }
};

}  // namespace ostrel

QTEST_MAIN(ostrel::ProgressPanelTest)
#include "ProgressPanelTest.moc"

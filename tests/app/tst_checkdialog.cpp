// "Check the collection..." in the window: the check runs in the background with its progress,
// shows the day lines and the summary of `pod --verify`, and "Fetch again" brings back what it
// found missing. With POD_SHOTS_DIR set, the dialog is saved there as a picture after its check
// (check-dialog-<language>.png).

#include "app/PodApplication.h"
#include "base/MessageIds.h"
#include "base/PhotoUrls.h"
#include "download/DownloadEngine.h"
#include "get/CheckCollectionDialog.h"
#include "get/GetTab.h"
#include "support/PodProcess.h"
#include "support/PublisherRunFixture.h"
#include "support/WindowFixture.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using namespace Qt::StringLiterals;

class tst_CheckDialog : public QObject
{
    Q_OBJECT

private slots:
    void checkShowsDaysAndFetchesAgain();
};

void tst_CheckDialog::checkShowsDaysAndFetchesAgain()
{
    PublisherRunFixture run;
    QVERIFY(run.isValid());
    PodProcess collect(run.podArguments({u"--collect"_s}));
    QVERIFY(collect.finish());
    QCOMPARE(collect.result(), 0);
    const QDate day(2001, 4, 22);
    const QString missing = NormalPhotoFolder + SamplePhotoName(day);
    QVERIFY(QFile::remove(missing));

    PodOptions options;
    options.publisherHost = run.publisher().hostPort();
    options.homeHost = options.publisherHost;
    WindowFixture fixture(options);
    QVERIFY(fixture.start());
    TfmMain& window = fixture.window();
    window.show();
    // The button beside the queue list opens the check, as the list's menu item does.
    window.tsGet->btnCheck->click();
    auto* dialog = window.findChild<CheckCollectionDialog*>();
    QVERIFY(dialog && dialog->isVisible());
    QVERIFY(!dialog->btFetch->isEnabled());

    QSignalSpy finished(dialog, &CheckCollectionDialog::CheckFinished);
    dialog->cbDeep->setChecked(true);
    dialog->btCheck->click();
    QVERIFY(!dialog->btCheck->isEnabled());
    QVERIFY(finished.wait(30000));
    const UiContext& context = window.context();
    const QString dayLine =
        day.toString(Qt::ISODate) + u"  "_s +
        context.MessageText(Msg::CheckFileMissing).arg(context.MessageText(Msg::CheckNormalPhoto));
    QVERIFY2(dialog->mCheck->toPlainText().startsWith(dayLine + u'\n'),
             qPrintable(dialog->mCheck->toPlainText()));
    QVERIFY(dialog->btFetch->isEnabled());
    QVERIFY(!dialog->cbChanged->isEnabled()); // nothing changed
    if (const QByteArray shots = qgetenv("POD_SHOTS_DIR"); !shots.isEmpty())
        dialog->grab().save(QString::fromLocal8Bit(shots) + u"/check-dialog-"_s +
                            context.LanguageCode.toLower() + u".png"_s);

    QCOMPARE(dialog->FetchAgain(), 1);
    QVERIFY(!dialog->btFetch->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(
        QFileInfo(missing).size() > 0 && window.downloads().ActiveDownloads() == 0, 30000);
    QCOMPARE(ReadFileBytes(missing),
             run.publisher().photoBytes(NormalServerFolder + SamplePhotoName(day)));
    // Checked again: whole, and the file fetched again is recorded as fetched.
    dialog->btCheck->click();
    QVERIFY(finished.wait(30000));
    QVERIFY2(dialog->mCheck->toPlainText().startsWith(
                 context.MessageText(Msg::CheckDaysMany).arg(5).arg(5)),
             qPrintable(dialog->mCheck->toPlainText()));
}

int main(int argc, char** argv)
{
    PodApplication::PrepareBrowser();
    PodApplication app(argc, argv);
    tst_CheckDialog test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_checkdialog.moc"

/*
 * Installs this build once into a temporary staging folder with `cmake --install` and DESTDIR,
 * then checks the staged tree. The checks cover the program, the manual page and the
 * working-folder files; the desktop entry, the metainfo and the systemd user units, each validated
 * by its system tool when present and skipped otherwise; the icons; that the manual page names
 * every option of `--help`; and that `--setup` copies from the installed template. Every slot
 * reaches files through staged(), and run() and runInstalledPod() return merged output with a
 * status of -1 when the process does not end normally. QtTest runs the slots in declaration order,
 * so the uninstall check, declared last, runs after every other slot has read the staged files.
 */
#include "support/PodProcess.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>
#include <memory>

using namespace Qt::StringLiterals;

// The installed tree: `cmake --install` of this build into a staging folder (DESTDIR), once for
// the whole suite.
class tst_Install : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void programAndManualPage();
    void desktopEntryValidates();
    void metainfoValidates();
    void userUnitsVerify();
    void iconSizes_data();
    void iconSizes();
    void scalableIcon();
    void manualPageNamesEveryOption();
    void setupCopiesTheInstalledFiles();
    void uninstallLeavesNoEmptyFolders();

private:
    // A path under the installed prefix, inside the staging folder.
    QString staged(const char* installedPath) const
    {
        // Plain concatenation works because the installed path begins with a slash: a stage of
        // /tmp/s and an installed path of /usr/bin/pod give /tmp/s/usr/bin/pod.
        return m_stage.path() + QString::fromUtf8(installedPath);
    }
    QString run(const QString& program, const QStringList& arguments, int* status);
    QString runInstalledPod(const QStringList& arguments, int* status);

    // One folder for the whole suite, removed with the test object; every slot reads the tree that
    // initTestCase installed here.
    QTemporaryDir m_stage;
};

QString tst_Install::run(const QString& program, const QStringList& arguments, int* status)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    const bool finished = process.waitForFinished(120000);
    *status = finished && process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    // The output is read even after a timeout, so the failure message still shows what was
    // printed.
    return QString::fromLocal8Bit(process.readAll());
}

// The installed program, its standard output and error together.
QString tst_Install::runInstalledPod(const QStringList& arguments, int* status)
{
    PodProcess::Setup setup;
    // The staged binary, not the one in the build folder, so the run sees exactly what the install
    // put in place.
    setup.program = staged(BIN_DIR "/pod");
    setup.mergeChannels = true;
    PodProcess pod(arguments, setup);
    *status = pod.finish(120000) ? pod.result() : -1;
    return pod.out();
}

void tst_Install::initTestCase()
{
    QVERIFY(m_stage.isValid());
    QProcess install;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // DESTDIR puts every file under the stage while the paths written into the files keep the
    // configured prefix, which is why userUnitsVerify finds BIN_DIR itself in ExecStart.
    environment.insert(u"DESTDIR"_s, m_stage.path());
    install.setProcessEnvironment(environment);
    install.setProcessChannelMode(QProcess::MergedChannels);
    install.start(QStringLiteral(CMAKE_COMMAND), {u"--install"_s, QStringLiteral(BUILD_DIR)});
    QVERIFY(install.waitForFinished(120000));
    // With merged channels, cmake's messages become the failure text.
    QVERIFY2(install.exitCode() == 0, install.readAll().constData());
}

void tst_Install::programAndManualPage()
{
    QVERIFY(QFileInfo(staged(BIN_DIR "/pod")).isExecutable());
    QVERIFY(QFileInfo(staged(MAN_DIR "/man1/pod.1")).size() > 0);
    // The files the working folder is set up from, all under the installed data folder.
    for (const char* file :
         {"pod.htt", "language/enu.ini", "language/chs.ini", "ENUhelp.html", "CHShelp.html"})
        QVERIFY2(QFileInfo(staged(DATA_DIR "/pod/workfolder/") + QString::fromUtf8(file)).isFile(),
                 file);
}

void tst_Install::desktopEntryValidates()
{
    const QString validator = QStandardPaths::findExecutable(u"desktop-file-validate"_s);
    if (validator.isEmpty())
        QSKIP("desktop-file-validate is not installed (package desktop-file-utils)");
    const QString entry = staged(DATA_DIR "/applications/" APP_ID ".desktop");
    QVERIFY(QFileInfo(entry).isFile());
    int status = 0;
    const QString output = run(validator, {entry}, &status);
    // The validator can print hints and still exit with 0, so any output fails the check as well.
    QVERIFY2(status == 0 && output.trimmed().isEmpty(), qPrintable(output));
}

void tst_Install::metainfoValidates()
{
    const QString metainfo = staged(DATA_DIR "/metainfo/" APP_ID ".metainfo.xml");
    QVERIFY(QFileInfo(metainfo).isFile());
    // The entry names the menu entry installed beside it.
    QFile file(metainfo);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray xml = file.readAll();
    // The macro pastes into the string literal, so the id must match APP_ID exactly.
    QVERIFY(xml.contains("<id>" APP_ID "</id>"));
    QVERIFY(xml.contains(">" APP_ID ".desktop</launchable>"));
    const QString validator = QStandardPaths::findExecutable(u"appstreamcli"_s);
    if (validator.isEmpty())
        QSKIP("appstreamcli is not installed (package appstream)");
    // Offline: the home page and the screenshot are not asked for.
    int status = 0;
    const QString output = run(validator, {u"validate"_s, u"--no-net"_s, metainfo}, &status);
    // A warning fails the validation as an error does.
    QVERIFY2(status == 0, qPrintable(output));
}

void tst_Install::userUnitsVerify()
{
    // The service names the installed program: the one of this install's prefix.
    const QString units = staged(PREFIX "/lib/systemd/user/");
    QFile service(units + u"pod-collect.service"_s);
    QVERIFY(service.open(QIODevice::ReadOnly | QIODevice::Text));
    const QString text = QString::fromUtf8(service.readAll());
    // The newlines on both sides make it match one whole line, so extra arguments after `--repair`
    // or a commented-out copy of the line would not pass.
    QVERIFY2(text.contains(u"\nExecStart=" BIN_DIR "/pod --collect --repair\n"_s),
             qPrintable(text));
    QVERIFY(QFileInfo(units + u"pod-collect.timer"_s).isFile());

    const QString analyze = QStandardPaths::findExecutable(u"systemd-analyze"_s);
    if (analyze.isEmpty())
        QSKIP("systemd-analyze is not installed (package systemd)");
    // systemd looks for the program where it will be installed: here it is in the staging
    // folder, so the copies checked name it there.
    QTemporaryDir check;
    // The timer is copied as it is; only the service needs its ExecStart rewritten to the staged
    // path.
    QFile::copy(units + u"pod-collect.timer"_s, check.filePath(u"pod-collect.timer"_s));
    QString staging = text;
    staging.replace(u"ExecStart=" BIN_DIR "/pod"_s, u"ExecStart="_s + staged(BIN_DIR "/pod"));
    {
        QFile copy(check.filePath(u"pod-collect.service"_s));
        QVERIFY(copy.open(QIODevice::WriteOnly));
        copy.write(staging.toUtf8());
    }
    QProcess verify;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // A runtime folder of the test's own for the `--user` verification, given through
    // XDG_RUNTIME_DIR.
    QDir(check.path()).mkdir(u"runtime"_s);
    environment.insert(u"XDG_RUNTIME_DIR"_s, check.filePath(u"runtime"_s));
    verify.setProcessEnvironment(environment);
    verify.setProcessChannelMode(QProcess::MergedChannels);
    verify.start(analyze,
                 {u"--user"_s, u"--man=no"_s, u"verify"_s, check.filePath(u"pod-collect.service"_s),
                  check.filePath(u"pod-collect.timer"_s)});
    QVERIFY(verify.waitForFinished(60000));
    const QString output = QString::fromLocal8Bit(verify.readAll());
    // Any complaint about the units counts, also those (an unknown key, say) that leave the
    // status 0; what the user manager's own helpers say about this machine does not.
    QVERIFY2(verify.exitCode() == 0 && !output.contains(u"pod-collect"_s), qPrintable(output));
}

void tst_Install::iconSizes_data()
{
    QTest::addColumn<int>("size");
    // Each size becomes a row named like "16x16", and the row checks that the PNG has exactly that
    // size.
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        QTest::addRow("%dx%d", size, size) << size;
}

void tst_Install::iconSizes()
{
    QFETCH(int, size);
    const QString path = staged(DATA_DIR "/icons/hicolor/") + u"%1x%1/apps/pod.png"_s.arg(size);
    const QImage icon(path);
    QVERIFY2(!icon.isNull(), qPrintable(path));
    QCOMPARE(icon.size(), QSize(size, size));
}

void tst_Install::scalableIcon()
{
    QFile file(staged(DATA_DIR "/icons/hicolor/scalable/apps/pod.svg"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    // The root element must be svg; reading on to the end then makes the reader report any
    // malformed XML further down.
    QVERIFY(xml.readNextStartElement());
    QCOMPARE(xml.name(), u"svg"_s);
    while (!xml.atEnd())
        xml.readNext();
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
}

void tst_Install::manualPageNamesEveryOption()
{
    int status = 0;
    const QString help = runInstalledPod({u"--help"_s}, &status);
    QCOMPARE(status, 0);
    // An unreadable manual page gives empty text, so every option check below then fails with its
    // name.
    QString manual = QString::fromUtf8([this] {
        QFile file(staged(MAN_DIR "/man1/pod.1"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }());
    // The manual page spells hyphens with backslash escapes, as `\-\-collect`, so the backslashes
    // are dropped before the search.
    manual.remove(u'\\');
    // An option starts the text or follows whitespace and has at least two characters after the
    // dashes: "  --collect" yields "--collect", while "a--b" and "--x" yield nothing.
    const QRegularExpression option(u"(?:^|\\s)(--[a-z][a-z-]+)"_s);
    QStringList options;
    for (auto it = option.globalMatch(help); it.hasNext();)
        options << it.next().captured(1);
    // Makes sure the pattern found options at all, so an empty list cannot pass the loop below.
    QVERIFY(options.contains(u"--collect"_s));
    for (const QString& name : std::as_const(options))
        QVERIFY2(manual.contains(name), qPrintable(name + u" is not in the manual page"_s));
}

void tst_Install::setupCopiesTheInstalledFiles()
{
    // A change to the installed template shows that setup copies from there.
    const QString installedTemplate = staged(DATA_DIR "/pod/workfolder/pod.htt");
    // The installed copy may be read-only; the owner's write permission lets the test append its
    // marker.
    QFile::setPermissions(installedTemplate, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    {
        QFile file(installedTemplate);
        QVERIFY(file.open(QIODevice::Append));
        file.write("<!-- installed copy -->\n");
    }
    QTemporaryDir target;
    int status = 0;
    const QString output = runInstalledPod({u"--setup"_s, target.filePath(u"work"_s)}, &status);
    QVERIFY2(status == 0, qPrintable(output));
    QFile copied(target.filePath(u"work/pod.htt"_s));
    QVERIFY(copied.open(QIODevice::ReadOnly));
    // The marker at the end shows the copy came from the installed template and not from the
    // build's sources.
    QVERIFY(copied.readAll().endsWith("<!-- installed copy -->\n"));
    QVERIFY(QFileInfo(target.filePath(u"work/pod.mdb"_s)).isFile());
}

void tst_Install::uninstallLeavesNoEmptyFolders()
{
    // The build's uninstall target, with the same staging as the install.
    QProcess uninstall;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The same DESTDIR as the install, so the uninstall removes files from the stage and not from
    // the system.
    environment.insert(u"DESTDIR"_s, m_stage.path());
    uninstall.setProcessEnvironment(environment);
    uninstall.setProcessChannelMode(QProcess::MergedChannels);
    uninstall.start(QStringLiteral(CMAKE_COMMAND),
                    {u"--build"_s, QStringLiteral(BUILD_DIR), u"--target"_s, u"uninstall"_s});
    QVERIFY(uninstall.waitForFinished(120000));
    QVERIFY2(uninstall.exitCode() == 0, uninstall.readAll().constData());

    // No file is left, and no empty folder but the installation's standard ones.
    QStringList left;
    QDirIterator it(m_stage.path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo entry(it.next());
        // Any file left counts; a folder counts only when it is empty and is not one of bin, lib
        // or share/man, which may remain empty.
        if (!entry.isDir())
            left << entry.filePath();
        else if (QDir(entry.filePath())
                     .isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden) &&
                 !entry.filePath().endsWith(u"/bin"_s) && !entry.filePath().endsWith(u"/lib"_s) &&
                 !entry.filePath().endsWith(u"/share/man"_s))
            left << entry.filePath() + u'/';
    }
    QVERIFY2(left.isEmpty(), qPrintable(left.join(u'\n')));
    // The program's own data folder must be gone, not merely emptied.
    QVERIFY(!QFileInfo::exists(staged(DATA_DIR "/pod")));
}

QTEST_GUILESS_MAIN(tst_Install)
#include "tst_install.moc"

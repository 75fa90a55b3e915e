#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// The Debian package, made by CPack from this build (as `cmake --build build --target package`
// makes it) once for the whole suite, and read back with dpkg-deb.
class tst_Package : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void holds_data();
    void holds();
    void onlyItsOwnFilesUnderUsr();
    void controlFields();
    void filesNameTheInstalledPaths();

private:
    // The standard output of a program, with its exit status in `status` (-1: did not end).
    static QByteArray run(const QString& program, const QStringList& arguments, int* status,
                          const QString& folder = QString());
    QString field(const char* name) const;

    QTemporaryDir m_out;
    QString m_package;
    QStringList m_entries; // the paths of `dpkg-deb -c`, "./usr/bin/pod" and so on
    QString m_control;     // `dpkg-deb -f`
    QTemporaryDir m_unpacked;
};

QByteArray tst_Package::run(const QString& program, const QStringList& arguments, int* status,
                            const QString& folder)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(program, arguments);
    const bool finished = process.waitForFinished(240000);
    *status = finished && process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    if (*status != 0)
        qWarning().noquote() << program << arguments.join(u' ') << "\n"
                             << process.readAllStandardError();
    return process.readAllStandardOutput();
}

QString tst_Package::field(const char* name) const
{
    const QRegularExpression line(u"^"_s + QString::fromLatin1(name) + u": (.*)$"_s,
                                  QRegularExpression::MultilineOption);
    return line.match(m_control).captured(1);
}

void tst_Package::initTestCase()
{
    for (const char* tool : {"dpkg-deb", "dpkg-shlibdeps", "file"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            QSKIP(qPrintable(u"%1 is not installed (packages dpkg-dev and file make the "
                             "Debian package)"_s.arg(QString::fromLatin1(tool))));
    }
    int status = 0;
    const QByteArray architecture = run(u"dpkg"_s, {u"--print-architecture"_s}, &status).trimmed();
    QCOMPARE(status, 0);
    // What the package target runs, with the package made outside the build folder.
    run(QStringLiteral(CPACK_COMMAND),
        {u"--config"_s, QStringLiteral(BUILD_DIR "/CPackConfig.cmake"), u"-B"_s, m_out.path()},
        &status, QStringLiteral(BUILD_DIR));
    QCOMPARE(status, 0);
    m_package =
        m_out.filePath(u"pod_" POD_VERSION "_"_s + QString::fromLatin1(architecture) + u".deb"_s);
    QVERIFY2(QFileInfo(m_package).isFile(), qPrintable(QDir(m_out.path()).entryList().join(u' ')));

    for (const QString& line :
         QString::fromUtf8(run(u"dpkg-deb"_s, {u"-c"_s, m_package}, &status)).split(u'\n')) {
        // "-rwxr-xr-x root/root 123 2026-12-14 00:00 ./usr/bin/pod"
        const QStringList columns = line.split(u' ', Qt::SkipEmptyParts);
        if (columns.size() >= 6) {
            QVERIFY2(columns[1] == u"root/root"_s, qPrintable(line));
            m_entries << columns[5];
        }
    }
    QCOMPARE(status, 0);
    m_control = QString::fromUtf8(run(u"dpkg-deb"_s, {u"-f"_s, m_package}, &status));
    QCOMPARE(status, 0);
    run(u"dpkg-deb"_s, {u"-x"_s, m_package, m_unpacked.path()}, &status);
    QCOMPARE(status, 0);
}

void tst_Package::holds_data()
{
    QTest::addColumn<QString>("path");
    for (const char* path :
         {"./usr/bin/pod", "./usr/libexec/pod/pod-collect",
          "./usr/lib/systemd/user/pod-collect.service", "./usr/lib/systemd/user/pod-collect.timer",
          "./usr/share/metainfo/" APP_ID ".metainfo.xml",
          "./usr/share/applications/" APP_ID ".desktop",
          "./usr/share/icons/hicolor/48x48/apps/pod.png",
          "./usr/share/icons/hicolor/scalable/apps/pod.svg", "./usr/share/man/man1/pod.1.gz",
          "./usr/share/pod/workfolder/pod.htt", "./usr/share/pod/workfolder/language/chs.ini",
          "./usr/share/pod/workfolder/CHShelp.html", "./usr/share/doc/pod/copyright",
          "./usr/share/doc/pod/changelog.gz"})
        QTest::newRow(path) << QString::fromLatin1(path);
}

void tst_Package::holds()
{
    QFETCH(QString, path);
    QVERIFY2(m_entries.contains(path), qPrintable(m_entries.join(u'\n')));
}

void tst_Package::onlyItsOwnFilesUnderUsr()
{
    // Nothing of the build (objects, CMake's files, the staging folders, the build's own path),
    // no uncompressed manual page, nothing outside /usr and nothing of the install's /usr/local.
    const QRegularExpression foreign(
        u"CMakeFiles|CPack|cmake|\\.o$|\\.a$|manifest|/usr/local/|\\.1$|/build"_s);
    for (const QString& entry : std::as_const(m_entries)) {
        QVERIFY2(entry == u"./"_s || entry == u"./usr/"_s || entry.startsWith(u"./usr/"_s),
                 qPrintable(entry));
        QVERIFY2(!foreign.match(entry).hasMatch(), qPrintable(entry));
    }
}

void tst_Package::controlFields()
{
    QCOMPARE(field("Package"), u"pod"_s);
    QCOMPARE(field("Version"), QStringLiteral(POD_VERSION));
    QVERIFY(field("Maintainer").contains(u'@'));
    QCOMPARE(field("Section"), u"graphics"_s);
    QVERIFY(field("Homepage").startsWith(u"https://"_s));
    QVERIFY(!field("Description").isEmpty());
    // The libraries come from dpkg-shlibdeps (only it writes their least versions), what is
    // started or loaded at run time is added; fonts for Chinese are recommended.
    const QString depends = field("Depends");
    for (const QString& part :
         {u"libc6 (>= "_s, u"libqt6core6 (>= "_s, u"libqt6webenginecore6 (>= "_s,
          u"libcurl4 (>= "_s, u"libexiv2-27 (>= "_s, u"libqt6webenginecore6-bin"_s,
          u"libqt6webengine6-data"_s, u"libqt6sql6-sqlite"_s})
        QVERIFY2(depends.contains(part), qPrintable(part + u" in: "_s + depends));
    QVERIFY(field("Recommends").contains(u"fonts-noto-cjk"_s));
}

void tst_Package::filesNameTheInstalledPaths()
{
    // The files that name the program or its folders were made for /usr, not for the build's
    // own install prefix.
    QFile service(m_unpacked.filePath(u"usr/lib/systemd/user/pod-collect.service"_s));
    QVERIFY(service.open(QIODevice::ReadOnly));
    const QByteArray unit = service.readAll();
    QVERIFY2(unit.contains("\nExecStart=/usr/bin/pod --collect --repair\n"), unit.constData());

    int status = 0;
    const QByteArray manual =
        run(u"gzip"_s, {u"-dc"_s, m_unpacked.filePath(u"usr/share/man/man1/pod.1.gz"_s)}, &status);
    QCOMPARE(status, 0);
    QVERIFY(manual.contains("/usr/share/pod/workfolder/"));
    QVERIFY(manual.contains("/usr/lib/systemd/user/"));
    QVERIFY(!manual.contains("/usr/local"));
    QVERIFY(QFileInfo(m_unpacked.filePath(u"usr/bin/pod"_s)).isExecutable());
}

QTEST_GUILESS_MAIN(tst_Package)
#include "tst_package.moc"

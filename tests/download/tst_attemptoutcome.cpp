/*
 * Checks ClassifyAttempt, which turns what is known at the end of one transfer (curl code, HTTP
 * status, the body's type, head, tail, size and announced length, a Retry-After, the photo's time
 * left) into a verdict, a failure with reason, status and later wait, and a pause before the next
 * attempt. The rows are built from two helpers: jpegAnswer for 200 answers that carry a body and
 * failedTransfer for transfers that end in a curl error. withTime then adds the time left and the
 * cap on Retry-After waits. classifies runs each row once and compares all five results.
 */
#include "download/AttemptOutcome.h"

#include <QTest>

// These declarations let QTest::addColumn and QFETCH carry the project's own types in the data
// rows.
Q_DECLARE_METATYPE(AttemptFacts)
Q_DECLARE_METATYPE(AttemptVerdict)
Q_DECLARE_METATYPE(TFailReason)

namespace {

// The facts of a 200 answer whose body is a JPEG of `size` bytes announced as `declared` (-1
// none), with its end marker or without.
AttemptFacts jpegAnswer(qint64 size, qint64 declared, bool whole = true,
                        const QByteArray& type = "image/jpeg")
{
    // Only the status and the body are set, so in these rows the body alone decides between Photo
    // and a failure.
    AttemptFacts facts;
    facts.status = 200;
    facts.body.contentType = type;
    facts.body.head = QByteArray("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\x01", 12);
    // The tail is always 16 bytes: 14 filler bytes, then either the end marker or "xx". With whole
    // false and no announced length, this is what makes a body count as cut.
    facts.body.tail = QByteArray(14, 'x') + (whole ? QByteArray("\xFF\xD9") : QByteArray("xx"));
    facts.body.size = size;
    facts.body.declaredLength = declared;
    return facts;
}

// The default status of 0 stands for no HTTP answer at all, which is what the connect, resolve and
// reset rows expect back.
AttemptFacts failedTransfer(CURLcode code, long status = 0)
{
    AttemptFacts facts;
    facts.code = code;
    facts.status = status;
    return facts;
}

} // namespace

class tst_AttemptOutcome : public QObject
{
    Q_OBJECT
private slots:
    void classifies_data();
    void classifies();
};

// Each row is one attempt's end as the worker sees it; the cases are the ones the worker tells
// apart (the fault the publisher gives, what the transfer makes of it).
void tst_AttemptOutcome::classifies_data()
{
    QTest::addColumn<AttemptFacts>("facts");
    QTest::addColumn<AttemptVerdict>("verdict");
    QTest::addColumn<TFailReason>("reason");
    // In every Photo row, and in every failure not shown with a status, 0 is expected here.
    QTest::addColumn<int>("status");          // the failure's status
    QTest::addColumn<qint64>("retryAfter");   // the failure's wait, for a retry later
    QTest::addColumn<qint64>("leastPauseMs"); // the wait asked for before the next attempt

    using enum AttemptVerdict;
    // A minute left of the photo's time unless said otherwise.
    auto withTime = [](AttemptFacts facts, qint64 timeLeftMs = 60000) {
        // withTime is applied to every row, so the time left and the Retry-After cap are always
        // set. The rows that need a different value pass it in.
        facts.timeLeftMs = timeLeftMs;
        // The 600 s cap sets the line between waiting now and giving up. Retry-After 600 gives a
        // pause of 600000 ms, while 3600 gives GivenUp with the 3600 s kept for later.
        facts.maxRetryAfterSecs = 600;
        return facts;
    };
    // retryAfter builds an HTTP error answer whose Retry-After is `secs` seconds, with 0 meaning
    // that no wait was given.
    auto retryAfter = [&](long status, qint64 secs) {
        AttemptFacts facts = withTime(failedTransfer(CURLE_HTTP_RETURNED_ERROR, status));
        facts.retryAfterSecs = secs;
        return facts;
    };

    QTest::newRow("200, the whole photo with its length")
        << withTime(jpegAnswer(5000, 5000)) << Photo << TFailReason::frNone << 0 << 0LL << 0LL;
    QTest::newRow("200, the whole photo without a length")
        << withTime(jpegAnswer(5000, -1)) << Photo << TFailReason::frNone << 0 << 0LL << 0LL;
    QTest::newRow("200, no content type") << withTime(jpegAnswer(5000, 5000, true, "")) << Photo
                                          << TFailReason::frNone << 0 << 0LL << 0LL;
    QTest::newRow("200, a web page in place of the photo")
        << withTime(jpegAnswer(5000, 5000, true, "text/html; charset=utf-8")) << Failed
        << TFailReason::frNotImage << 200 << 0LL << 0LL;
    // The type still says image/jpeg but the first bytes are a web page's. This shows that the
    // bytes themselves are checked, not only the declared type.
    AttemptFacts page = withTime(jpegAnswer(300, 300));
    page.body.head = "<!DOCTYPE ht";
    QTest::newRow("200 image/jpeg, a web page's bytes")
        << page << Failed << TFailReason::frNotImage << 200 << 0LL << 0LL;
    QTest::newRow("200, fewer bytes than announced")
        << withTime(jpegAnswer(2500, 5000)) << Failed << TFailReason::frCutShort << 200 << 0LL
        << 0LL;
    // A body larger than its announced length is also frCutShort, so any mismatch with the length
    // fails the attempt.
    QTest::newRow("200, more bytes than announced") << withTime(jpegAnswer(5001, 5000)) << Failed
                                                    << TFailReason::frCutShort << 200 << 0LL << 0LL;
    QTest::newRow("200, cut without a length, no end marker")
        << withTime(jpegAnswer(2500, -1, false)) << Failed << TFailReason::frCutShort << 200 << 0LL
        << 0LL;
    // A broken connection keeps the 200 status that was already received in the failure it
    // reports.
    QTest::newRow("connection broke mid-body")
        << withTime(failedTransfer(CURLE_PARTIAL_FILE, 200)) << Failed << TFailReason::frCutShort
        << 200 << 0LL << 0LL;
    // 404 and 410 end the file at once (GivenUp), whereas 500 only fails this attempt.
    QTest::newRow("404") << withTime(failedTransfer(CURLE_HTTP_RETURNED_ERROR, 404)) << GivenUp
                         << TFailReason::frNotFound << 404 << 0LL << 0LL;
    QTest::newRow("410") << withTime(failedTransfer(CURLE_HTTP_RETURNED_ERROR, 410)) << GivenUp
                         << TFailReason::frNotFound << 410 << 0LL << 0LL;
    QTest::newRow("500") << withTime(failedTransfer(CURLE_HTTP_RETURNED_ERROR, 500)) << Failed
                         << TFailReason::frHttpStatus << 500 << 0LL << 0LL;
    QTest::newRow("429 without a wait")
        << retryAfter(429, 0) << Failed << TFailReason::frHttpStatus << 429 << 0LL << 0LL;
    // A short wait is taken now: it becomes a 2000 ms pause, and RetryAfterSecs stays 0 because
    // nothing is left to wait for later.
    QTest::newRow("429, retry after 2 s")
        << retryAfter(429, 2) << Failed << TFailReason::frHttpStatus << 429 << 0LL << 2000LL;
    QTest::newRow("503, retry after the longest wait")
        << retryAfter(503, 600) << Failed << TFailReason::frHttpStatus << 503 << 0LL << 600000LL;
    // A wait beyond the 600 s cap is not slept through. The file is given up with frRetryLater,
    // and the 3600 s are carried in RetryAfterSecs.
    QTest::newRow("503, retry after an hour")
        << retryAfter(503, 3600) << GivenUp << TFailReason::frRetryLater << 503 << 3600LL << 0LL;
    // A Retry-After on a 403 is ignored: no pause and no later wait, just a plain status failure.
    QTest::newRow("403 with a Retry-After: not heeded")
        << retryAfter(403, 3600) << Failed << TFailReason::frHttpStatus << 403 << 0LL << 0LL;
    // This uses the same curl code as the "file not written" row below. Only overLimit turns it
    // into frTooLarge and GivenUp.
    AttemptFacts cutOff = withTime(failedTransfer(CURLE_WRITE_ERROR, 200));
    cutOff.overLimit = true;
    QTest::newRow("body over the limit, no length")
        << cutOff << GivenUp << TFailReason::frTooLarge << 200 << 0LL << 0LL;
    QTest::newRow("body over the limit, announced")
        << withTime(failedTransfer(CURLE_FILESIZE_EXCEEDED, 200)) << GivenUp
        << TFailReason::frTooLarge << 200 << 0LL << 0LL;
    QTest::newRow("file not written") << withTime(failedTransfer(CURLE_WRITE_ERROR, 200)) << Failed
                                      << TFailReason::frNotSaved << 200 << 0LL << 0LL;
    QTest::newRow("redirect loop") << withTime(failedTransfer(CURLE_TOO_MANY_REDIRECTS, 302))
                                   << Failed << TFailReason::frRedirectLoop << 302 << 0LL << 0LL;
    AttemptFacts toFile = withTime(failedTransfer(CURLE_UNSUPPORTED_PROTOCOL, 302));
    // The redirect ending on a non-web scheme gives frRedirectedOffWeb and gives the file up,
    // while the redirect loop above only fails the attempt.
    toFile.lastUrl = QStringLiteral("file:///etc/passwd");
    QTest::newRow("redirected to a file: address")
        << toFile << GivenUp << TFailReason::frRedirectedOffWeb << 302 << 0LL << 0LL;
    QTest::newRow("time-out, time left") << withTime(failedTransfer(CURLE_OPERATION_TIMEDOUT, 200))
                                         << Failed << TFailReason::frTooSlow << 200 << 0LL << 0LL;
    // With 999 ms of the photo's time left, the same time-out that fails with a minute left gives
    // the file up.
    QTest::newRow("time-out, the photo's time used up")
        << withTime(failedTransfer(CURLE_OPERATION_TIMEDOUT, 200), 999) << GivenUp
        << TFailReason::frTooSlow << 200 << 0LL << 0LL;
    QTest::newRow("could not connect") << withTime(failedTransfer(CURLE_COULDNT_CONNECT)) << Failed
                                       << TFailReason::frConnectionRefused << 0 << 0LL << 0LL;
    QTest::newRow("host not found") << withTime(failedTransfer(CURLE_COULDNT_RESOLVE_HOST))
                                    << Failed << TFailReason::frHostNotFound << 0 << 0LL << 0LL;
    QTest::newRow("connection reset") << withTime(failedTransfer(CURLE_RECV_ERROR)) << Failed
                                      << TFailReason::frNetwork << 0 << 0LL << 0LL;
}

void tst_AttemptOutcome::classifies()
{
    QFETCH(AttemptFacts, facts);
    QFETCH(AttemptVerdict, verdict);
    QFETCH(TFailReason, reason);
    QFETCH(int, status);
    QFETCH(qint64, retryAfter);
    QFETCH(qint64, leastPauseMs);

    // All five fields are compared, so a row with the right verdict but a different pause or
    // status still fails.
    const AttemptOutcome outcome = ClassifyAttempt(facts);
    QCOMPARE(outcome.verdict, verdict);
    QCOMPARE(outcome.failure.Reason, reason);
    QCOMPARE(outcome.failure.Status, status);
    QCOMPARE(outcome.failure.RetryAfterSecs, retryAfter);
    QCOMPARE(outcome.leastPauseMs, leastPauseMs);
}

// The classification needs no event loop, so the test runs without a QCoreApplication.
QTEST_APPLESS_MAIN(tst_AttemptOutcome)
#include "tst_attemptoutcome.moc"

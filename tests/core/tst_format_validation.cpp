// Texts for sizes, times, ages and pasted paths, and the input checks.

#include "core/format/format.h"
#include "core/validation.h"

#include <QTest>

#include <optional>

using namespace vantel;

// Runs the text formatters and the input checks against tables of inputs and expected results. A
// method ending in _data fills the table, and the method of the same name runs once for each row
// and fetches the cells by column name. The input checks share one table, where a word in the
// first column picks the function and an empty optional means that the input is fine; the optional
// is declared a metatype so that it can be a column. Dates and the present moment are fixed, so no
// result depends on the day of the run.
Q_DECLARE_METATYPE(std::optional<QString>)

class FormatValidationTest : public QObject
{
    Q_OBJECT

private slots:
    void bytes_data()
    {
        // A double, since a size may come with a fraction, as in the row with 1572864.4.
        QTest::addColumn<double>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("nothing") << 0.0 << "0 KB";
        QTest::newRow("below half a KB") << 511.0 << "0 KB";
        // 512 / 1024 is 0.5 and goes up to 1, while 511 / 1024 is 0.499 and goes down to 0.
        QTest::newRow("half a KB rounds up") << 512.0 << "1 KB";
        // The unit is chosen from the bytes before rounding: 1048575 is still below a MB, and
        // 1023.999 KB then rounds to 1024.
        QTest::newRow("one byte short of a MB") << 1048575.0 << "1024 KB";
        QTest::newRow("one MB") << 1048576.0 << "1 MB";
        // 1572864.4 / 1048576 is just over 1.5; MB are shown whole, so it becomes 2. Only GB keep
        // one decimal.
        QTest::newRow("fractional bytes") << 1572864.4 << "2 MB";
        QTest::newRow("one byte short of a GB") << 1073741823.0 << "1024 MB";
        QTest::newRow("one and a half GB") << 1610612736.0 << "1.5 GB";
        // GB is the largest unit, so 5 * 1024 GB stays 5120.0, with no separator for thousands.
        QTest::newRow("no grouping") << 5.0 * 1024 * 1024 * 1024 * 1024 << "5120.0 GB";
    }
    void bytes()
    {
        QFETCH(double, bytes);
        QFETCH(QString, text);
        QCOMPARE(formatBytes(bytes), text);
    }

    void clockTimes_data()
    {
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QString>("text");
        // Hour 0 is written as 12 AM, and hour 12 below as 12 PM; neither may come out as 0.
        QTest::newRow("five past midnight") << QTime(0, 5) << "12:05 AM";
        QTest::newRow("morning, no leading zero") << QTime(9, 5) << "9:05 AM";
        QTest::newRow("noon") << QTime(12, 0) << "12:00 PM";
        QTest::newRow("afternoon") << QTime(13, 30) << "1:30 PM";
        QTest::newRow("one minute to midnight") << QTime(23, 59) << "11:59 PM";
    }
    void clockTimes()
    {
        QFETCH(QTime, time);
        QFETCH(QString, text);
        QCOMPARE(clock(QDateTime(QDate(2026, 3, 7), time)), text);
    }

    void clockOfTexts_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("text");
        QTest::newRow("morning") << "7:30" << "7:30 AM";
        // The minutes are read as a number and padded again, so 5 means five past, not fifty.
        QTest::newRow("single-digit minutes") << "13:5" << "1:05 PM";
        QTest::newRow("24:00 rolls over") << "24:00" << "12:00 AM";
        // The parts are added up: 10 * 60 + 75 is 675 minutes, which is 11:15. In the row above,
        // 24 * 60 is a full day and wraps to midnight.
        QTest::newRow("minutes roll over") << "10:75" << "11:15 AM";
        // From here on the input can't be read as hour and minute, and such text comes back
        // unchanged.
        QTest::newRow("no colon") << "730" << "730";
        QTest::newRow("two colons") << "7:30:00" << "7:30:00";
        QTest::newRow("not numbers") << "seven:thirty" << "seven:thirty";
        QTest::newRow("empty part") << "7:" << "7:";
        // Twenty nines don't fit even a 64-bit integer; the failed conversion must also give the
        // text back.
        QTest::newRow("huge hour") << "99999999999999999999:00" << "99999999999999999999:00";
    }
    void clockOfTexts()
    {
        QFETCH(QString, input);
        QFETCH(QString, text);
        QCOMPARE(clockOf(input), text);
    }

    void ages_data()
    {
        QTest::addColumn<qint64>("secondsAgo");
        QTest::addColumn<QString>("text");
        // A negative age is a time ahead of now, which can come from a clock that was set back; it
        // must not show a negative number.
        QTest::newRow("in the future") << qint64(-3600) << "just now";
        QTest::newRow("59 s") << qint64(59) << "just now";
        QTest::newRow("60 s") << qint64(60) << "1 min ago";
        // Ages round down: 3599 s is 59 minutes, and the 90 minutes below are 1 h.
        QTest::newRow("59 min") << qint64(59 * 60 + 59) << "59 min ago";
        QTest::newRow("90 min") << qint64(90 * 60) << "1 h ago";
        QTest::newRow("23 h") << qint64(23 * 3600 + 3599) << "23 h ago";
        QTest::newRow("36 h") << qint64(36 * 3600) << "yesterday";
        // Days are counted in blocks of 24 hours and not by the calendar: 47 hours before noon on
        // 7 March is 13:00 on 5 March, still called yesterday.
        QTest::newRow("47 h") << qint64(47 * 3600) << "yesterday";
        QTest::newRow("48 h") << qint64(48 * 3600) << "2 days ago";
        QTest::newRow("6 days") << qint64(6 * 86400 + 86399) << "6 days ago";
        // From a full seven days on the date is shown: 7 March less 7 days is 28 February, as 2026
        // is no leap year.
        QTest::newRow("7 days") << qint64(7 * 86400) << "28 Feb 2026";
    }
    void ages()
    {
        QFETCH(qint64, secondsAgo);
        QFETCH(QString, text);
        const QDateTime now(QDate(2026, 3, 7), QTime(12, 0));
        QCOMPARE(ago(now.addSecs(-secondsAgo), now), text);
    }

    void agesUseTheMonthsShortName()
    {
        const QDateTime now(QDate(2026, 12, 31), QTime(12, 0));
        // The day has no leading zero and the month is the three-letter form.
        QCOMPARE(ago(QDateTime(QDate(2025, 9, 1), QTime(8, 0)), now), QStringLiteral("1 Sep 2025"));
    }

    void paths_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("path");
        // Blanks are trimmed outside the quotes, the pair is removed, and then the inside is
        // trimmed too; the blank within the name stays.
        QTest::newRow("quoted with blanks inside") << "  \"  /Users/me/My File.txt \" " << "/Users/me/My File.txt";
        QTest::newRow("bare, trimmed") << " /tmp/a " << "/tmp/a";
        // One character is both the first and the last, so a check of the two ends alone would
        // take it for a pair. The row below is a real pair with nothing inside.
        QTest::newRow("lone quote") << "\"" << "\"";
        QTest::newRow("two quotes") << "\"\"" << "";
        QTest::newRow("quote at one end only") << "\"/tmp/a" << "\"/tmp/a";
    }
    void paths()
    {
        QFETCH(QString, input);
        QFETCH(QString, path);
        QCOMPARE(cleanPath(input), path);
    }

    void validators_data()
    {
        QTest::addColumn<QString>("check");
        QTest::addColumn<QString>("input");
        QTest::addColumn<std::optional<QString>>("problem");

        // Holds no text, which is how the checks report good input.
        const std::optional<QString> fine;
        const QString badEmail =
            QStringLiteral("That doesn't look like an email address. It should look like name@example.com.");
        const QString badCode = QStringLiteral("The code has 6 digits. Check the email and try again.");
        const QString badLink =
            QStringLiteral("That doesn't look like a link. It should look like example.com or https://example.com.");
        const QString badPort = QStringLiteral("Port must be a number from 1 to 65535.");

        // The cell's type must match the column, so each text is wrapped in an optional. Input of
        // blanks alone counts as empty.
        QTest::newRow("email: empty") << "email" << "   " << std::optional(QStringLiteral("Type an email address to check."));
        QTest::newRow("email: two labels") << "email" << " me@example.com " << fine;
        QTest::newRow("email: no dot after @") << "email" << "me@example" << std::optional(badEmail);
        QTest::newRow("email: two dots in a row") << "email" << "me@example..com" << std::optional(badEmail);
        QTest::newRow("email: two @") << "email" << "me@you@example.com" << std::optional(badEmail);
        QTest::newRow("email: blank inside") << "email" << "m e@example.com" << std::optional(badEmail);
        // Follows the same rules as the email check but has its own text for empty input.
        QTest::newRow("account email: empty") << "account" << "" << std::optional(QStringLiteral("Type your email address."));
        QTest::newRow("account email: fine") << "account" << "a.b@mail.example.org" << fine;
        QTest::newRow("account email: malformed") << "account" << "a.b@" << std::optional(badEmail);

        QTest::newRow("code: empty") << "code" << " " << std::optional(QStringLiteral("Type the 6-digit code from the email."));
        QTest::newRow("code: six digits") << "code" << "123456" << fine;
        // Blanks and hyphens are left out before counting, so this still has six digits.
        QTest::newRow("code: with a blank") << "code" << "123 456" << fine;
        QTest::newRow("code: with hyphens") << "code" << "12-34-56" << fine;
        QTest::newRow("code: five digits") << "code" << "12345" << std::optional(badCode);
        QTest::newRow("code: seven digits") << "code" << "1234567" << std::optional(badCode);

        QTest::newRow("link: empty") << "link" << "" << std::optional(QStringLiteral("Paste or type a link to check."));
        QTest::newRow("link: bare domain") << "link" << "example.com" << fine;
        // One dot at the end is allowed, but an empty label in the middle, as in example..com, is
        // not.
        QTest::newRow("link: final dot") << "link" << "example.com." << fine;
        // localhost passes without a dot, although another single word such as example is refused.
        QTest::newRow("link: localhost with port") << "link" << "localhost:8080" << fine;
        QTest::newRow("link: IPv6") << "link" << "http://[::1]:8080/x" << fine;
        QTest::newRow("link: full address") << "link" << "https://shop.example.co.uk/a?b=c" << fine;
        QTest::newRow("link: one word") << "link" << "example" << std::optional(badLink);
        QTest::newRow("link: blank inside") << "link" << "exa mple.com" << std::optional(badLink);
        QTest::newRow("link: empty label") << "link" << "example..com" << std::optional(badLink);

        QTest::newRow("message: empty") << "message" << " \n" << std::optional(QStringLiteral("Paste or type a message to check."));
        QTest::newRow("message: any text") << "message" << "Your parcel is waiting" << fine;

        // Unlike the other checks, this one accepts empty input.
        QTest::newRow("port: empty") << "port" << "" << fine;
        QTest::newRow("port: highest") << "port" << "65535" << fine;
        QTest::newRow("port: trimmed") << "port" << " 443 " << fine;
        QTest::newRow("port: zero") << "port" << "0" << std::optional(badPort);
        QTest::newRow("port: too high") << "port" << "65536" << std::optional(badPort);
        // A plain number conversion would read this as 80, so the check has to look at the
        // characters themselves.
        QTest::newRow("port: plus sign") << "port" << "+80" << std::optional(badPort);
        QTest::newRow("port: blank between digits") << "port" << "8 0" << std::optional(badPort);
        // Far beyond the integer range: a failed conversion must give the usual text.
        QTest::newRow("port: too long to read") << "port" << "123456789012345678901234567890" << std::optional(badPort);
    }
    void validators()
    {
        QFETCH(QString, check);
        QFETCH(QString, input);
        QFETCH(std::optional<QString>, problem);
        std::optional<QString> got;
        // A name not listed here falls through to portProblem, so a new kind of check needs its
        // own branch as well as its rows.
        if (check == QLatin1String("email"))
            got = emailProblem(input);
        else if (check == QLatin1String("account"))
            got = accountEmailProblem(input);
        else if (check == QLatin1String("code"))
            got = emailCodeProblem(input);
        else if (check == QLatin1String("link"))
            got = linkProblem(input);
        else if (check == QLatin1String("message"))
            got = messageProblem(input);
        else
            got = portProblem(input);
        QCOMPARE(got, problem);
    }
};

QTEST_GUILESS_MAIN(FormatValidationTest)
#include "tst_format_validation.moc"

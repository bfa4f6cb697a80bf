#include "ui/ViewDiagnostics.h"
#include "support/FreshHome.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <regex>
#include <string>

#include <unistd.h>

using namespace hollvane;

namespace
{
    const char* const stampPattern = R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)";

    juce::String logName()
    {
        return "proxy_" + juce::String ((juce::int64) getpid()) + ".log";
    }

    /** The file's bytes as they are, without any text decoding. */
    std::string stringOf (const juce::File& file)
    {
        juce::MemoryBlock bytes;
        file.loadFileAsData (bytes);
        return { static_cast<const char*> (bytes.getData()), bytes.getSize() };
    }

    /** Local time as the C library formats it, independently of JUCE. */
    std::string localStamp (std::time_t t)
    {
        std::tm local {};
        localtime_r (&t, &local);
        char text[32] = {};
        std::strftime (text, sizeof (text), "%Y-%m-%d %H:%M:%S", &local);
        return text;
    }

    /** A time zone of its own for the life of the object, so that local time
        and UTC differ whatever zone the machine is in. */
    class ScopedTimeZone
    {
    public:
        explicit ScopedTimeZone (const char* zone)
        {
            if (const char* tz = std::getenv ("TZ"))
                previous = tz;

            setenv ("TZ", zone, 1);
            tzset();
        }

        ~ScopedTimeZone()
        {
            if (previous.has_value())
                setenv ("TZ", previous->c_str(), 1);
            else
                unsetenv ("TZ");

            tzset();
        }

        ScopedTimeZone (const ScopedTimeZone&) = delete;
        ScopedTimeZone& operator= (const ScopedTimeZone&) = delete;

    private:
        std::optional<std::string> previous;
    };

    /** A time zone in which it is now an afternoon hour, 17:xx or 18:xx, at
        some whole number of hours and 30 minutes east of UTC: a stamp in a
        12-hour clock, in UTC, or with the zone's minutes dropped reads
        differently there, whatever the time of day the test runs at. */
    std::string afternoonZone()
    {
        const auto now = std::time (nullptr);
        std::tm utc {};
        gmtime_r (&now, &utc);

        const int hoursEast = (17 - utc.tm_hour + 24) % 24;
        return "HVT-" + std::to_string (hoursEast) + ":30";
    }

    /** Makes a folder the working directory for the life of the object. */
    class ScopedWorkingDirectory
    {
    public:
        explicit ScopedWorkingDirectory (const juce::File& folder)
        {
            folder.setAsCurrentWorkingDirectory();
        }

        ~ScopedWorkingDirectory() { previous.setAsCurrentWorkingDirectory(); }

        ScopedWorkingDirectory (const ScopedWorkingDirectory&) = delete;
        ScopedWorkingDirectory& operator= (const ScopedWorkingDirectory&) = delete;

    private:
        juce::File previous { juce::File::getCurrentWorkingDirectory() };
    };
} // namespace

TEST (ViewDiagnostics, MessagesCarryTheParentInLowerCaseHexAndTheComponentFlag)
{
    const struct
    {
        std::uintptr_t parent;
        const char* message;
    } cases[] = {
        { 0, " | IPLUGVIEW_DIAG attached parent=0x0" },
        { 0x1, " | IPLUGVIEW_DIAG attached parent=0x1" },
        { 0x200, " | IPLUGVIEW_DIAG attached parent=0x200" },
        { 0xABCDEF, " | IPLUGVIEW_DIAG attached parent=0xabcdef" },
        { 0x7f3a00001c00, " | IPLUGVIEW_DIAG attached parent=0x7f3a00001c00" },
        { UINTPTR_MAX, " | IPLUGVIEW_DIAG attached parent=0xffffffffffffffff" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (attachedViewMessage (reinterpret_cast<const void*> (c.parent)), c.message) << c.parent;

    EXPECT_EQ (removedViewMessage (true), " | IPLUGVIEW_DIAG removed hasComponent=1");
    EXPECT_EQ (removedViewMessage (false), " | IPLUGVIEW_DIAG removed hasComponent=0");
}

TEST (ViewDiagnostics, FirstLineCreatesTheFoldersBelowTheUsersConfigFolder)
{
    const FreshHome home;
    const auto pennivatorium = home.get().getChildFile (".config").getChildFile ("Pennivatorium");
    ASSERT_FALSE (pennivatorium.exists());

    appendViewDiagnostic (attachedViewMessage (nullptr));

    const auto log = pennivatorium.getChildFile ("logs").getChildFile (logName());
    ASSERT_TRUE (log.existsAsFile()) << log.getFullPathName();
    EXPECT_TRUE (std::regex_match (stringOf (log),
                                   std::regex (std::string (stampPattern) + R"( \| IPLUGVIEW_DIAG attached parent=0x0\r\n)")))
        << stringOf (log);
}

TEST (ViewDiagnostics, LineIsLocalTimeThenTheMessageThenCrLfAsUtf8)
{
    const TempFolder base;
    const ScopedTimeZone zone (afternoonZone().c_str());
    const auto message = attachedViewMessage (reinterpret_cast<const void*> (std::uintptr_t { 0x3a0000b }));

    const auto before = localStamp (std::time (nullptr));
    ASSERT_TRUE (before.substr (11, 2) == "17" || before.substr (11, 2) == "18") << before;
    appendViewDiagnosticBelow (base.get(), message);
    const auto after = localStamp (std::time (nullptr));

    const auto written = stringOf (base.get().getChildFile ("Pennivatorium").getChildFile ("logs").getChildFile (logName()));
    const auto tail = message.toStdString() + "\r\n";

    EXPECT_TRUE (written == before + tail || written == after + tail)
        << "written: " << written << "\nexpected: " << before + tail;
}

TEST (ViewDiagnostics, LinesAreAppendedToWhatTheLogHolds)
{
    const TempFolder base;
    const auto log = base.get().getChildFile ("Pennivatorium").getChildFile ("logs").getChildFile (logName());
    ASSERT_TRUE (log.create());
    ASSERT_TRUE (log.appendText ("an earlier line\r\n", false, false, nullptr));

    appendViewDiagnosticBelow (base.get(), attachedViewMessage (reinterpret_cast<const void*> (std::uintptr_t { 0x2a })));
    appendViewDiagnosticBelow (base.get(), removedViewMessage (true));

    const auto expected = std::string ("an earlier line\r\n")
                        + stampPattern + R"( \| IPLUGVIEW_DIAG attached parent=0x2a\r\n)"
                        + stampPattern + R"( \| IPLUGVIEW_DIAG removed hasComponent=1\r\n)";
    EXPECT_TRUE (std::regex_match (stringOf (log), std::regex (expected))) << stringOf (log);
}

TEST (ViewDiagnostics, FailuresAreSilentAndLeaveEverythingAsItWas)
{
    // Where a folder of the log's path is a file already.
    for (const auto* blocked : { "Pennivatorium", "Pennivatorium/logs" })
    {
        const TempFolder base;
        const auto file = base.get().getChildFile (blocked);
        ASSERT_TRUE (file.create());
        ASSERT_TRUE (file.replaceWithText ("not a folder"));

        EXPECT_NO_THROW (appendViewDiagnosticBelow (base.get(), removedViewMessage (false))) << blocked;
        EXPECT_TRUE (file.existsAsFile()) << blocked;
        EXPECT_EQ (file.loadFileAsString(), "not a folder") << blocked;
        EXPECT_EQ (base.get().findChildFiles (juce::File::findFilesAndDirectories, true).size(),
                   juce::String (blocked).contains ("/") ? 2 : 1)
            << blocked;
    }

    // No base folder: nothing is written, neither relative to the working
    // directory nor at the root.
    {
        const TempFolder workingDirectory;
        const ScopedWorkingDirectory cd (workingDirectory.get());

        EXPECT_NO_THROW (appendViewDiagnosticBelow (juce::File(), removedViewMessage (false)));
        EXPECT_EQ (workingDirectory.get().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
        EXPECT_FALSE (juce::File ("/Pennivatorium").exists());
    }
}

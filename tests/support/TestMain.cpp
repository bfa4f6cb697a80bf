// Entry point of every test binary: a private home folder, an X error
// handler where the tests put windows on screen, JUCE's message manager,
// then GoogleTest.

#include <juce_events/juce_events.h>

#if HOLLVANE_TEST_WINDOWS
 #include "support/XErrors.h"
#endif

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace
{
    /** Points HOME (and the XDG folders JUCE resolves from it) at a fresh
        temporary folder for the life of the process, so that nothing a test
        does can reach the real user's files. */
    class PrivateHome
    {
    public:
        PrivateHome()
        {
            std::string pattern = (std::filesystem::temp_directory_path() / "hollvane-test-home-XXXXXX").string();

            if (mkdtemp (pattern.data()) == nullptr)
            {
                std::perror ("mkdtemp");
                std::abort();
            }

            folder = pattern;
            setenv ("HOME", folder.c_str(), 1);
            unsetenv ("XDG_CONFIG_HOME");
            unsetenv ("XDG_DATA_HOME");
            unsetenv ("XDG_DOCUMENTS_DIR");
        }

        ~PrivateHome()
        {
            std::error_code ignored;
            std::filesystem::remove_all (folder, ignored);
        }

    private:
        std::filesystem::path folder;
    };
} // namespace

int main (int argc, char** argv)
{
    const PrivateHome home;
    testing::InitGoogleTest (&argc, argv);

   #if HOLLVANE_TEST_WINDOWS
    test_support::handleXErrorsAsAHostDoes();
   #endif

    int result = 0;
    {
        const juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
    }
    return result;
}

#pragma once

#include "support/TempFolder.h"

#include <cstdlib>
#include <string>

/** Points HOME at an empty folder of its own while it lives, so that the
    user's application-data folder (presets, IR caches) starts out empty, and
    puts the previous HOME back when it goes. */
class FreshHome
{
public:
    FreshHome()
    {
        if (const char* home = std::getenv ("HOME"))
            previous = home;

        setenv ("HOME", folder.get().getFullPathName().toRawUTF8(), 1);
    }

    ~FreshHome() { setenv ("HOME", previous.c_str(), 1); }

    const juce::File& get() const noexcept { return folder.get(); }

    FreshHome (const FreshHome&) = delete;
    FreshHome& operator= (const FreshHome&) = delete;

private:
    TempFolder folder;
    std::string previous;
};

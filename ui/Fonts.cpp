#include "ui/Fonts.h"

#include <HollvaneFontData.h>

#include <juce_events/juce_events.h>

namespace hollvane
{

namespace
{
    /** Holds the typefaces until JUCE shuts down. A function-local static
        would outlive JUCE's leak detector and the typeface cache it registers
        with, and so be reported as leaked; JUCE deletes this one at shutdown. */
    class EmbeddedTypefaces : private juce::DeletedAtShutdown
    {
    public:
        EmbeddedTypefaces()
            : regular (juce::Typeface::createSystemTypefaceFor (HollvaneFontData::InterRegular_otf,
                                                                 (size_t) HollvaneFontData::InterRegular_otfSize)),
              bold (juce::Typeface::createSystemTypefaceFor (HollvaneFontData::InterBold_otf,
                                                              (size_t) HollvaneFontData::InterBold_otfSize))
        {
        }

        ~EmbeddedTypefaces() override { clearSingletonInstance(); }

        const juce::Typeface::Ptr regular;
        const juce::Typeface::Ptr bold;

        JUCE_DECLARE_SINGLETON (EmbeddedTypefaces, false)
    };

    JUCE_IMPLEMENT_SINGLETON (EmbeddedTypefaces)
} // namespace

juce::Typeface::Ptr regularTypeface()
{
    return EmbeddedTypefaces::getInstance()->regular;
}

juce::Typeface::Ptr boldTypeface()
{
    return EmbeddedTypefaces::getInstance()->bold;
}

juce::Font regularFont (float height)
{
    return juce::Font (regularTypeface()).withHeight (height);
}

juce::Font boldFont (float height)
{
    return juce::Font (boldTypeface()).withHeight (height);
}

} // namespace hollvane

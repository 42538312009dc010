/*
 * Checks which character data WhitespaceFilter holds back and which it passes on, with an EventLog
 * as the receiver. One test puts a real parser in front of the filter; the other calls the
 * handlers of the filter directly, which fixes where the text is split.
 */
#include "Tarvo/XML/WhitespaceFilter.h"
#include "Tarvo/XML/AttributesImpl.h"
#include "Tarvo/XML/SAXParser.h"
#include "TestSupport.h"

using namespace Tarvo::XML;
using Tarvo::XML::XMLTest::EventLog;

TEST(WhitespaceFilterTest, DropsWhitespaceBetweenMarkupAndKeepsEverythingElse)
{
    // Element c keeps its two blanks because they stand in a CDATA section. In d the blanks before
    // e and after f vanish, while " mixed " keeps the blanks around its word.
    const std::string xml =
        "<!DOCTYPE doc [\n  <!NOTATION n SYSTEM 'n'>\n]>\n"
        "<doc>\n"
        "  <a> padded text </a>\n"
        "  <b>\n    <!-- c -->\n    <?pi d?>\n  </b>\n"
        "  <c><![CDATA[  ]]></c>\n"
        "  <d> <e/> mixed <f/> </d>\n"
        "</doc>";
    SAXParser        parser;
    WhitespaceFilter filter(&parser);
    EventLog         log;
    log.attach(filter);
    filter.parseMemoryNP(xml.data(), xml.size());
    const std::string expected =
        "startdoc\n"
        "dtd doc \"\" \"\"\n"
        "notation n - \"n\"\n"
        "enddtd\n"
        "start {}doc \n"
        "start {}a \n"
        "chars \" padded text \"\n"
        "end {}a \n"
        "start {}b \n"
        "comment \" c \"\n"
        "pi pi \"d\"\n"
        "end {}b \n"
        "start {}c \n"
        "cdata\n"
        "chars \"  \"\n"
        "endcdata\n"
        "end {}c \n"
        "start {}d \n"
        "start {}e \n"
        "end {}e \n"
        "chars \" mixed \"\n"
        "start {}f \n"
        "end {}f \n"
        "end {}d \n"
        "end {}doc \n"
        "enddoc\n";
    EXPECT_EQ(expected, log.text()) << XMLTest::firstDifference(expected, log.text());
}

TEST(WhitespaceFilterTest, TextArrivingInPiecesPassesWhole)
{
    // A reader may split text anywhere: the white space that came first is
    // held back, then passed on once the run shows other characters.
    WhitespaceFilter filter;
    EventLog         log;
    filter.setContentHandler(&log);
    AttributesImpl none;
    filter.startElement("", "a", "a", none);
    filter.characters("  \n", 0, 3);
    // Starts at offset 1, so only "x", a blank and a tab are passed. They release the white space
    // held from the call before, and the blanks of the next call follow.
    filter.characters("xx \t", 1, 3);
    filter.characters("  ", 0, 2);
    filter.endElement("", "a", "a");
    filter.characters(" \n ", 0, 3);
    filter.ignorableWhitespace("   ", 0, 3);
    filter.startElement("", "b", "b", none);
    // Unlike the blanks between the two elements, those on either side of a skipped entity reach
    // the log.
    filter.characters(" ", 0, 1);
    filter.skippedEntity("ext");
    filter.characters(" ", 0, 1);
    filter.endElement("", "b", "b");
    EXPECT_EQ("start {}a a\nchars \"  \\nx \\t  \"\nend {}a a\nstart {}b b\nchars \" \"\nskipped ext\nchars \" \"\nend {}b b\n",
              log.text());
}

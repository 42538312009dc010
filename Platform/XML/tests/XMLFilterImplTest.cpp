/*
 * Compares the events that arrive through XMLFilterImpl with those the parser delivers directly,
 * then checks which settings the filter shares with its parent. Features go through to the parent,
 * while a handler property stays with the filter until a parse installs it.
 */
#include "Tarvo/XML/XMLFilterImpl.h"
#include "Tarvo/Exception.h"
#include "Tarvo/XML/InputSource.h"
#include "Tarvo/XML/SAXException.h"
#include "Tarvo/XML/SAXParser.h"
#include "TestSupport.h"
#include <sstream>

using namespace Tarvo::XML;
using Tarvo::XML::XMLTest::EventLog;

namespace {

// Brings together a notation, unparsed, internal and external entities, a processing instruction,
// a prefix mapping, a comment and a CDATA section, so that each handler interface of EventLog gets
// events.
const char* RICH_DOCUMENT =
    "<!DOCTYPE r [<!NOTATION n SYSTEM 'n'><!ENTITY u SYSTEM 'u' NDATA n><!ENTITY i 'int'>"
    "<!ENTITY x SYSTEM 'x.txt'>]>"
    "<?p d?><r xmlns:q='urn:q' q:a='1'> <!--c--><![CDATA[z]]>&i;&x;<q:e/></r>";

} // namespace

TEST(XMLFilterImplTest, PassesEveryEventThrough)
{
    SAXParser parser;
    parser.setFeature(XMLReader::FEATURE_NAMESPACE_PREFIXES, true);
    EventLog direct;
    direct.attach(parser);
    parser.parseString(RICH_DOCUMENT);

    // The same parser serves both runs, so its features are equal. Parsing through the filter
    // redirects the parser's events to the second log.
    XMLFilterImpl filter(&parser);
    EventLog      filtered;
    filtered.attach(filter);
    std::istringstream istr(RICH_DOCUMENT);
    InputSource        source(istr);
    filter.parse(&source);
    EXPECT_EQ(direct.text(), filtered.text()) << XMLTest::firstDifference(direct.text(), filtered.text());
    EXPECT_NE(std::string::npos, filtered.text().find("ientity i")) << "declaration events pass too";
    EXPECT_NE(nullptr, filtered.locator());
}

TEST(XMLFilterImplTest, FeaturesAreTheParentsAndHandlerPropertiesItsOwn)
{
    SAXParser     parser;
    XMLFilterImpl filter;
    // Without a parent there is nothing to ask or to parse with: a feature counts as not
    // recognized, and parsing throws NullPointerException.
    EXPECT_THROW(filter.getFeature(XMLReader::FEATURE_NAMESPACES), SAXNotRecognizedException);
    EXPECT_THROW(filter.parseMemoryNP("<a/>", 4), Tarvo::NullPointerException);

    filter.setParent(&parser);
    EXPECT_EQ(&parser, filter.getParent());
    filter.setFeature(XMLReader::FEATURE_NAMESPACES, false);
    EXPECT_FALSE(parser.getFeature(XMLReader::FEATURE_NAMESPACES));
    EXPECT_FALSE(filter.getFeature(XMLReader::FEATURE_NAMESPACES));
    EXPECT_THROW(filter.setProperty("urn:unknown", nullptr), SAXNotRecognizedException);

    EventLog log;
    filter.setProperty(XMLReader::PROPERTY_LEXICAL_HANDLER, static_cast<LexicalHandler*>(&log));
    EXPECT_EQ(static_cast<LexicalHandler*>(&log), filter.getProperty(XMLReader::PROPERTY_LEXICAL_HANDLER));
    EXPECT_EQ(nullptr, parser.getProperty(XMLReader::PROPERTY_LEXICAL_HANDLER)) << "installed only by parse";
    // The length 15 is that of the whole literal. Only the lexical handler is set, so the
    // element's tags leave no lines in the log.
    filter.parseMemoryNP("<a><!--c--></a>", 15);
    EXPECT_EQ("comment \"c\"\n", log.text());
}

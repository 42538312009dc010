/*
 * Defines the standard SAX2 URIs that name parser features and properties; they are identifiers
 * compared as text, not addresses to fetch.
 */
#include "Tarvo/XML/XMLReader.h"

namespace Tarvo {
namespace XML {

// Static initialisers in other source files cannot count on these strings being constructed yet.
const XMLString XMLReader::FEATURE_NAMESPACES           = "http://xml.org/sax/features/namespaces";
const XMLString XMLReader::FEATURE_NAMESPACE_PREFIXES   = "http://xml.org/sax/features/namespace-prefixes";
const XMLString XMLReader::PROPERTY_LEXICAL_HANDLER     = "http://xml.org/sax/properties/lexical-handler";
const XMLString XMLReader::PROPERTY_DECLARATION_HANDLER = "http://xml.org/sax/properties/declaration-handler";

XMLReader::~XMLReader()
{
}

} } // namespace Tarvo::XML

/*
 * Sits between a parent XMLReader and the application's handlers, acting as a reader to one side
 * and as a handler to the other. Each parse call first runs setupParse(), which registers this
 * object with the parent; events then arrive at the callbacks here, which forward them to the
 * handlers stored by the setters. A missing handler means the event is dropped. Derived filters
 * change the stream by overriding callbacks and calling these versions to pass events on.
 */
#include "Tarvo/XML/XMLFilterImpl.h"
#include "Tarvo/Bugcheck.h"
#include "Tarvo/XML/SAXException.h"

namespace Tarvo {
namespace XML {

XMLFilterImpl::XMLFilterImpl(): XMLFilterImpl(nullptr)
{
}

// Without a parent the handlers can already be set, but parsing needs setParent() first.
XMLFilterImpl::XMLFilterImpl(XMLReader* pParent):
    _pParent(pParent),
    _pEntityResolver(nullptr),
    _pDTDHandler(nullptr),
    _pContentHandler(nullptr),
    _pErrorHandler(nullptr),
    _pLexicalHandler(nullptr),
    _pDeclHandler(nullptr)
{
}

// Deletes neither the parent nor the handlers; their owners must keep them alive while the filter
// uses them.
XMLFilterImpl::~XMLFilterImpl()
{
}

void XMLFilterImpl::setParent(XMLReader* pParent)
{
    // Only stores the pointer. The new parent gets its handlers from setupParse() at the next
    // parse.
    _pParent = pParent;
}

XMLReader* XMLFilterImpl::getParent() const
{
    return _pParent;
}

void XMLFilterImpl::setEntityResolver(EntityResolver* pResolver)
{
    _pEntityResolver = pResolver;
}

EntityResolver* XMLFilterImpl::getEntityResolver() const
{
    return _pEntityResolver;
}

void XMLFilterImpl::setDTDHandler(DTDHandler* pDTDHandler)
{
    _pDTDHandler = pDTDHandler;
}

DTDHandler* XMLFilterImpl::getDTDHandler() const
{
    return _pDTDHandler;
}

void XMLFilterImpl::setContentHandler(ContentHandler* pContentHandler)
{
    // Kept here and not handed to the parent, whose content handler must be this filter for events
    // to pass through it.
    _pContentHandler = pContentHandler;
}

ContentHandler* XMLFilterImpl::getContentHandler() const
{
    return _pContentHandler;
}

void XMLFilterImpl::setErrorHandler(ErrorHandler* pErrorHandler)
{
    _pErrorHandler = pErrorHandler;
}

ErrorHandler* XMLFilterImpl::getErrorHandler() const
{
    return _pErrorHandler;
}

void XMLFilterImpl::setFeature(const XMLString& featureId, bool state)
{
    // Features are the parent's alone, so with no parent no feature name can be recognized.
    if (!_pParent)
        throw SAXNotRecognizedException(featureId);
    _pParent->setFeature(featureId, state);
}

bool XMLFilterImpl::getFeature(const XMLString& featureId) const
{
    if (!_pParent)
        throw SAXNotRecognizedException(featureId);
    return _pParent->getFeature(featureId);
}

void XMLFilterImpl::setProperty(const XMLString& propertyId, const XMLString& value)
{
    // Tested before the parent, so these two names give a "not supported" error even when no
    // parent is set.
    if (propertyId == XMLReader::PROPERTY_LEXICAL_HANDLER || propertyId == XMLReader::PROPERTY_DECLARATION_HANDLER)
        throw SAXNotSupportedException("property does not take a string value: " + propertyId);
    if (!_pParent)
        throw SAXNotRecognizedException(propertyId);
    _pParent->setProperty(propertyId, value);
}

void XMLFilterImpl::setProperty(const XMLString& propertyId, void* value)
{
    // The two handler properties stay in this object, since the parent's own slots are taken by
    // the filter during a parse. A void pointer carries no type: the caller must convert to
    // LexicalHandler* or DeclHandler* before passing it, or the cast back yields a wrong address.
    // Null removes the handler.
    if (propertyId == XMLReader::PROPERTY_LEXICAL_HANDLER)
        _pLexicalHandler = static_cast<LexicalHandler*>(value);
    else if (propertyId == XMLReader::PROPERTY_DECLARATION_HANDLER)
        _pDeclHandler = static_cast<DeclHandler*>(value);
    else if (!_pParent)
        throw SAXNotRecognizedException(propertyId);
    else
        _pParent->setProperty(propertyId, value);
}

void* XMLFilterImpl::getProperty(const XMLString& propertyId) const
{
    // Returns the application's handler, not the filter that setupParse() registers with the
    // parent.
    if (propertyId == XMLReader::PROPERTY_LEXICAL_HANDLER)
        return _pLexicalHandler;
    if (propertyId == XMLReader::PROPERTY_DECLARATION_HANDLER)
        return _pDeclHandler;
    if (!_pParent)
        throw SAXNotRecognizedException(propertyId);
    return _pParent->getProperty(propertyId);
}

void XMLFilterImpl::setupParse()
{
    // A parent is required from here on, as it is dereferenced without a further test.
    tarvo_check_ptr(_pParent);
    // Runs at each parse, replacing handlers that were set on the parent directly or by another
    // filter sharing it.
    _pParent->setEntityResolver(this);
    _pParent->setDTDHandler(this);
    _pParent->setContentHandler(this);
    _pParent->setErrorHandler(this);
    // A parent without these properties simply reports no such events.
    try
    {
        // The cast picks the LexicalHandler base before the pointer becomes void*, matching the
        // cast the receiver makes; a plain this could point at a different base subobject.
        _pParent->setProperty(XMLReader::PROPERTY_LEXICAL_HANDLER, static_cast<LexicalHandler*>(this));
    }
    catch (const SAXException&)
    {
    }
    // A separate try block, so a parent that refuses the lexical handler is still offered the
    // declaration handler.
    try
    {
        _pParent->setProperty(XMLReader::PROPERTY_DECLARATION_HANDLER, static_cast<DeclHandler*>(this));
    }
    catch (const SAXException&)
    {
    }
}

void XMLFilterImpl::parse(InputSource* pSource)
{
    // Must come before the parent parses, or its events would bypass this filter.
    setupParse();
    _pParent->parse(pSource);
}

void XMLFilterImpl::parse(const XMLString& systemId)
{
    setupParse();
    _pParent->parse(systemId);
}

void XMLFilterImpl::parseMemoryNP(const char* xml, std::size_t size)
{
    setupParse();
    _pParent->parseMemoryNP(xml, size);
}

InputSource* XMLFilterImpl::resolveEntity(const XMLString* publicId, const XMLString& systemId)
{
    // By SAX convention a null result leaves the reader to open the system identifier itself.
    return _pEntityResolver ? _pEntityResolver->resolveEntity(publicId, systemId) : nullptr;
}

void XMLFilterImpl::releaseInputSource(InputSource* pSource)
{
    // With no resolver, resolveEntity() handed out no source, so there is nothing to give back.
    // Keep the same resolver between the two calls, since it is the one asked to release what it
    // supplied.
    if (_pEntityResolver)
        _pEntityResolver->releaseInputSource(pSource);
}

void XMLFilterImpl::notationDecl(const XMLString& name, const XMLString* publicId, const XMLString* systemId)
{
    if (_pDTDHandler)
        _pDTDHandler->notationDecl(name, publicId, systemId);
}

void XMLFilterImpl::unparsedEntityDecl(const XMLString& name, const XMLString* publicId, const XMLString& systemId,
                                       const XMLString& notationName)
{
    if (_pDTDHandler)
        _pDTDHandler->unparsedEntityDecl(name, publicId, systemId, notationName);
}

void XMLFilterImpl::setDocumentLocator(const Locator* pLocator)
{
    if (_pContentHandler)
        _pContentHandler->setDocumentLocator(pLocator);
}

void XMLFilterImpl::startDocument()
{
    if (_pContentHandler)
        _pContentHandler->startDocument();
}

void XMLFilterImpl::endDocument()
{
    if (_pContentHandler)
        _pContentHandler->endDocument();
}

void XMLFilterImpl::startElement(const XMLString& uri, const XMLString& localName, const XMLString& qname,
                                 const Attributes& attributes)
{
    if (_pContentHandler)
        _pContentHandler->startElement(uri, localName, qname, attributes);
}

void XMLFilterImpl::endElement(const XMLString& uri, const XMLString& localName, const XMLString& qname)
{
    if (_pContentHandler)
        _pContentHandler->endElement(uri, localName, qname);
}

void XMLFilterImpl::characters(const XMLChar ch[], int start, int length)
{
    // The buffer is forwarded without copying, so start and length must describe a valid range in
    // ch for the duration of the call.
    if (_pContentHandler)
        _pContentHandler->characters(ch, start, length);
}

void XMLFilterImpl::ignorableWhitespace(const XMLChar ch[], int start, int length)
{
    if (_pContentHandler)
        _pContentHandler->ignorableWhitespace(ch, start, length);
}

void XMLFilterImpl::processingInstruction(const XMLString& target, const XMLString& data)
{
    if (_pContentHandler)
        _pContentHandler->processingInstruction(target, data);
}

void XMLFilterImpl::startPrefixMapping(const XMLString& prefix, const XMLString& uri)
{
    if (_pContentHandler)
        _pContentHandler->startPrefixMapping(prefix, uri);
}

void XMLFilterImpl::endPrefixMapping(const XMLString& prefix)
{
    if (_pContentHandler)
        _pContentHandler->endPrefixMapping(prefix);
}

void XMLFilterImpl::skippedEntity(const XMLString& name)
{
    if (_pContentHandler)
        _pContentHandler->skippedEntity(name);
}

void XMLFilterImpl::warning(const SAXException& exc)
{
    // With no error handler set, warning(), error() and fatalError() all return normally and the
    // report goes no further; nothing is thrown here.
    if (_pErrorHandler)
        _pErrorHandler->warning(exc);
}

void XMLFilterImpl::error(const SAXException& exc)
{
    if (_pErrorHandler)
        _pErrorHandler->error(exc);
}

void XMLFilterImpl::fatalError(const SAXException& exc)
{
    if (_pErrorHandler)
        _pErrorHandler->fatalError(exc);
}

void XMLFilterImpl::startDTD(const XMLString& name, const XMLString& publicId, const XMLString& systemId)
{
    // Lexical events depend on two links: the parent must have accepted the property in
    // setupParse(), and the application must have set its own handler through setProperty().
    if (_pLexicalHandler)
        _pLexicalHandler->startDTD(name, publicId, systemId);
}

void XMLFilterImpl::endDTD()
{
    if (_pLexicalHandler)
        _pLexicalHandler->endDTD();
}

void XMLFilterImpl::startEntity(const XMLString& name)
{
    if (_pLexicalHandler)
        _pLexicalHandler->startEntity(name);
}

void XMLFilterImpl::endEntity(const XMLString& name)
{
    if (_pLexicalHandler)
        _pLexicalHandler->endEntity(name);
}

void XMLFilterImpl::startCDATA()
{
    if (_pLexicalHandler)
        _pLexicalHandler->startCDATA();
}

void XMLFilterImpl::endCDATA()
{
    if (_pLexicalHandler)
        _pLexicalHandler->endCDATA();
}

void XMLFilterImpl::comment(const XMLChar ch[], int start, int length)
{
    if (_pLexicalHandler)
        _pLexicalHandler->comment(ch, start, length);
}

void XMLFilterImpl::internalEntityDecl(const XMLString& name, const XMLString& value)
{
    // Declaration events arrive only if the parent accepted the declaration handler property.
    if (_pDeclHandler)
        _pDeclHandler->internalEntityDecl(name, value);
}

void XMLFilterImpl::externalEntityDecl(const XMLString& name, const XMLString* publicId, const XMLString& systemId)
{
    if (_pDeclHandler)
        _pDeclHandler->externalEntityDecl(name, publicId, systemId);
}

} } // namespace Tarvo::XML

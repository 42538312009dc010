/*
 * Resolves system identifiers to opened input sources, reads them and gives them back to the
 * resolver. A source obtained from resolveEntity goes back through releaseInputSource, and its
 * stream is read before that.
 */
#include "Tarvo/XML/EntityResolverImpl.h"
#include "Tarvo/Exception.h"
#include "Tarvo/XML/InputSource.h"
#include "TestSupport.h"
#include <sstream>

using namespace Tarvo::XML;

TEST(EntityResolverImplTest, OpensASystemIdAndReleasesTheSource)
{
    XMLTest::TemporaryDirectory dir;
    const std::string path = dir.writeFile("doc.xml", "<r/>");
    EntityResolverImpl resolver;
    const XMLString publicId("-//T//x");
    // The same file as a plain path and as a file URI; the source must carry the identifier in the
    // form it was asked for.
    for (const std::string& systemId : {path, "file://" + path})
    {
        SCOPED_TRACE(systemId);
        InputSource* pSource = resolver.resolveEntity(&publicId, systemId);
        ASSERT_NE(nullptr, pSource);
        ASSERT_NE(nullptr, pSource->getByteStream());
        EXPECT_EQ(systemId, pSource->getSystemId());
        EXPECT_EQ(publicId, pSource->getPublicId());
        std::ostringstream content;
        content << pSource->getByteStream()->rdbuf();
        EXPECT_EQ("<r/>", content.str());
        resolver.releaseInputSource(pSource);
    }
    // Releasing null must be accepted.
    resolver.releaseInputSource(nullptr);
}

TEST(EntityResolverImplTest, MissingResourceThrowsTheOpenersException)
{
    XMLTest::TemporaryDirectory dir;
    EntityResolverImpl resolver;
    EXPECT_THROW(resolver.resolveEntity(nullptr, dir.path() + "/missing.xml"), Tarvo::FileNotFoundException);
    // An unknown scheme is told apart from a missing file by the exception type.
    EXPECT_THROW(resolver.resolveEntity(nullptr, "nosuchscheme://host/x"), Tarvo::UnknownURISchemeException);
}

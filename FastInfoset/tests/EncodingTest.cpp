/*
 * Exercises the encoding classes, which hold typed values and hand them to a content handler
 * either as typed callbacks or as text. A recording handler turns each callback into a line, so a
 * whole delivery is checked by comparing lists of strings. Most tests are driven by tables whose
 * rows carry factories, so each object is built inside the loop that checks it. The text form is a
 * separate step: createContent() has to run after construction or a merge before the text is read.
 * The tests also fix the merge rules, what the constructors refuse, and which static functions
 * each object reports.
 */
#include "Tarvo/FastInfoset/Encoding.h"

#include "Tarvo/Exception.h"
#include "Tarvo/FastInfoset/BoolEncoding.h"
#include "Tarvo/FastInfoset/CDataEncoding.h"
#include "Tarvo/FastInfoset/DWordEncoding.h"
#include "Tarvo/FastInfoset/DoubleEncoding.h"
#include "Tarvo/FastInfoset/FISContentHandler.h"
#include "Tarvo/FastInfoset/FISException.h"
#include "Tarvo/FastInfoset/FloatEncoding.h"
#include "Tarvo/FastInfoset/HexEncoding.h"
#include "Tarvo/FastInfoset/IntEncoding.h"
#include "Tarvo/FastInfoset/LongEncoding.h"
#include "Tarvo/FastInfoset/NullEncoding.h"
#include "Tarvo/FastInfoset/NullRefEncoding.h"
#include "Tarvo/FastInfoset/ShortEncoding.h"
#include "Tarvo/FastInfoset/UUIDEncoding.h"
#include "Tarvo/NumberFormatter.h"
#include "Tarvo/UUID.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace Tarvo::FastInfoset;
using Tarvo::AutoPtr;
using Tarvo::FastInfoset::Test::expectThrowWithMessage;
using Tarvo::FastInfoset::Test::hex;

namespace {

/// Lists every event it receives, one line each, so a delivery compares as text.
class RecordingHandler: public FISContentHandler
{
public:
    // Grows for the life of the recorder and is not cleared by any callback, so one recorder can
    // collect several deliveries in order. Tests that want a single delivery use a new recorder.
    std::vector<std::string> events;

    void setDocumentLocator(const Tarvo::XML::Locator*) override { events.push_back("locator"); }
    void startDocument() override { events.push_back("startDocument"); }
    void endDocument() override { events.push_back("endDocument"); }
    void startElement(const std::string&, const std::string& localName, const std::string&,
                      const Tarvo::XML::Attributes&) override { events.push_back("startElement " + localName); }
    void endElement(const std::string&, const std::string& localName, const std::string&) override
    {
        events.push_back("endElement " + localName);
    }
    // start is an offset into ch and length a count from there, so the text is taken from ch +
    // start. The string is built with its length because ch need not end in a zero byte.
    void characters(const char ch[], int start, int length) override
    {
        events.push_back("characters " + std::string(ch + start, static_cast<std::size_t>(length)));
    }
    void ignorableWhitespace(const char ch[], int start, int length) override
    {
        events.push_back("ignorableWhitespace " + std::string(ch + start, static_cast<std::size_t>(length)));
    }
    void processingInstruction(const std::string& target, const std::string&) override { events.push_back("pi " + target); }
    void startPrefixMapping(const std::string& prefix, const std::string&) override { events.push_back("startPrefix " + prefix); }
    void endPrefixMapping(const std::string& prefix) override { events.push_back("endPrefix " + prefix); }
    void skippedEntity(const std::string& name) override { events.push_back("skipped " + name); }

    void binaryData(const char* data, unsigned long length) override
    {
        // Passing the length keeps zero octets: the three bytes 0A FF 00 are listed as "binary 0A
        // FF 00", where a plain C string would stop before the last.
        events.push_back("binary " + hex(std::string(data, length)));
    }
    // The leading word records which overload was called, since the number alone would not show
    // it: 7 gives "short 7" here and "int 7" from the int overload.
    void encodedData(short value) override { events.push_back("short " + Tarvo::NumberFormatter::format(int(value))); }
    void encodedData(int value) override { events.push_back("int " + Tarvo::NumberFormatter::format(value)); }
    void encodedData(long long value) override { events.push_back("long " + Tarvo::NumberFormatter::format(value)); }
    void encodedData(bool value) override { events.push_back(value ? "bool true" : "bool false"); }
    void encodedData(float value) override { events.push_back("float " + Tarvo::NumberFormatter::format(value)); }
    void encodedData(double value) override { events.push_back("double " + Tarvo::NumberFormatter::format(value)); }
    // Lists whatever spelling toString() gives, so the expected lines are also built through
    // toString() and not from the constants.
    void encodedData(const Tarvo::UUID& value) override { events.push_back("uuid " + value.toString()); }
};

// Written in upper case because the text constructor takes this spelling and the plain text must
// come back identical. The lower-case spelling of this same value is a refused case further down.
const std::string UUID_A("01234567-89AB-CDEF-0123-456789ABCDEF");
const std::string UUID_B("FEDCBA98-7654-3210-FEDC-BA9876543210");

// One encoding with both views of it: the lines a typed handler should record and the text a plain
// handler should get.
struct Delivery
{
    const char* name;
    // A factory and not a finished object, so the constructor runs inside the loop, where the
    // trace already names the row if something fails.
    std::function<AutoPtr<Encoding>()> make;
    int type;
    std::vector<std::string> typed; // what a FISContentHandler receives
    std::string text;               // the one characters() call of a plain handler
};

// The table is a local static, built on the first call from a test. By then the namespace-level
// UUID strings of the same source file, which some rows copy, are initialised.
const std::vector<Delivery>& deliveries()
{
    // The rows pick edge values. The smallest long long is written as -9223372036854775807LL - 1
    // because 9223372036854775808 does not fit the type as a literal. The float row expects -0.0f
    // to keep its sign and 0.1f to print as 0.1. The Hex row passes length 3 because its last
    // octet is zero. In the DWord row the octets 01 02 03 split into the 6-bit groups 0, 16, 8, 3,
    // which are A, Q, I, D in base64.
    static const std::vector<Delivery> cases = {
        {"Short", [] { return AutoPtr<Encoding>(new ShortEncoding("-32768 7 32767")); }, 3,
         {"short -32768", "short 7", "short 32767"}, "-32768 7 32767"},
        {"Int", [] { return AutoPtr<Encoding>(new IntEncoding(std::vector<int>{1, -2, 3})); }, 4,
         {"int 1", "int -2", "int 3"}, "1 -2 3"},
        {"Long", [] { return AutoPtr<Encoding>(new LongEncoding(-9223372036854775807LL - 1)); }, 5,
         {"long -9223372036854775808"}, "-9223372036854775808"},
        {"Bool", [] { return AutoPtr<Encoding>(new BoolEncoding("true false true")); }, 6,
         {"bool true", "bool false", "bool true"}, "true false true"},
        {"Float", [] { return AutoPtr<Encoding>(new FloatEncoding(std::vector<float>{1.5f, -0.0f, 0.1f})); }, 7,
         {"float 1.5", "float -0", "float 0.1"}, "1.5 -0 0.1"},
        {"Double", [] { return AutoPtr<Encoding>(new DoubleEncoding("0.1 1e+308")); }, 8,
         {"double 0.1", "double 1e+308"}, "0.1 1e+308"},
        {"UUID", [] { return AutoPtr<Encoding>(new UUIDEncoding(UUID_A + " " + UUID_B)); }, 9,
         {"uuid " + Tarvo::UUID(UUID_A).toString(), "uuid " + Tarvo::UUID(UUID_B).toString()}, UUID_A + " " + UUID_B},
        {"Hex", [] { return AutoPtr<Encoding>(new HexEncoding("\x0A\xFF\x00", 3)); }, 1, {"binary 0A FF 00"}, "0AFF00"},
        {"DWord", [] { return AutoPtr<Encoding>(new DWordEncoding("\x01\x02\x03", 3)); }, 2, {"binary 01 02 03"}, "AQID"},
        {"CData", [] { return AutoPtr<Encoding>(new CDataEncoding("a]]b")); }, 10, {"characters a]]b"}, "a]]b"},
        {"Null", [] { return AutoPtr<Encoding>(new NullEncoding("plain")); }, 0, {"characters plain"}, "plain"},
    };
    return cases;
}

} // namespace

// Typed values reach the typed callbacks once per value and in order; a plain
// handler gets one characters() call with the text form.
TEST(EncodingTest, DeliversTypedValuesOrText)
{
    for (const Delivery& c: deliveries())
    {
        SCOPED_TRACE(c.name);
        AutoPtr<Encoding> ptrEncoding = c.make();
        // Builds the text that the plain delivery below is compared with; the constructor alone
        // does not provide it.
        ptrEncoding->createContent();
        EXPECT_EQ(c.type, ptrEncoding->type());

        RecordingHandler typed;
        // The recorder is a typed handler and, through its base, a plain one too. The pointer type
        // chooses the handle() overload, and with it whether values or text are delivered.
        ptrEncoding->handle(static_cast<FISContentHandler*>(&typed));
        EXPECT_EQ(c.typed, typed.events);

        RecordingHandler plain;
        // Without this cast the call would pick the FISContentHandler overload, the closer base,
        // and the text path would go untested.
        ptrEncoding->handle(static_cast<Tarvo::XML::ContentHandler*>(&plain));
        // The whole list is compared with a single entry, so text split over two characters()
        // calls would fail even if the pieces joined correctly.
        EXPECT_EQ(std::vector<std::string>{"characters " + c.text}, plain.events);

        // Null handlers of both kinds are ignored.
        ptrEncoding->handle(static_cast<FISContentHandler*>(nullptr));
        // A bare nullptr would match both pointer overloads equally and not compile, so each cast
        // names the one to call.
        ptrEncoding->handle(static_cast<Tarvo::XML::ContentHandler*>(nullptr));
    }
}

TEST(EncodingTest, NullRefEncodingDeliversTheReferencedString)
{
    // The encoding refers to this string instead of owning a copy. Both strings are declared
    // before ptrRef, so they are destroyed after it.
    std::string first("first");
    const std::string second("second");
    AutoPtr<NullRefEncoding> ptrRef(new NullRefEncoding(first));
    RecordingHandler handler;
    ptrRef->handle(static_cast<FISContentHandler*>(&handler));
    first = "changed";                     // read at delivery, never copied
    ptrRef->handle(static_cast<Tarvo::XML::ContentHandler*>(&handler));
    // Points the encoding at another string; the address check at the end shows that it now refers
    // to second itself and not to a copy.
    ptrRef->setData(second);
    ptrRef->handle(static_cast<FISContentHandler*>(&handler));
    EXPECT_EQ((std::vector<std::string>{"characters first", "characters changed", "characters second"}), handler.events);
    // The same type number as NullEncoding, which is why a NullEncoding accepts one of these in
    // merge().
    EXPECT_EQ(0, ptrRef->type());
    // Goes through a const reference because the non-const content() throws for this class.
    // Comparing addresses rather than text would expose a copy.
    EXPECT_EQ(&second, &static_cast<const NullRefEncoding&>(*ptrRef).content());
}

// The text form appears only once createContent() runs, so that merging
// appends to the values without rebuilding text each time.
TEST(EncodingTest, MergeAppendsValuesAndCreateContentRebuildsTheText)
{
    AutoPtr<Encoding> ptrFirst(new IntEncoding(1));
    ptrFirst->createContent();
    // The temporary AutoPtr keeps the second encoding alive until the end of the full expression,
    // which is long enough because merge() takes over the values and not the object.
    EXPECT_TRUE(ptrFirst->merge(*AutoPtr<Encoding>(new IntEncoding(std::vector<int>{2, 3}))));
    // The values are already 1 2 3 here, but the text is still the one built before the merge.
    // Code that reads content() after a merge has to call createContent() first.
    EXPECT_EQ("1", ptrFirst->content());
    ptrFirst->createContent();
    EXPECT_EQ("1 2 3", ptrFirst->content());
    EXPECT_TRUE(ptrFirst->merge(*AutoPtr<Encoding>(new IntEncoding(4))));
    ptrFirst->createContent();
    EXPECT_EQ("1 2 3 4", ptrFirst->content());

    // Merging an object into itself doubles its values.
    EXPECT_TRUE(ptrFirst->merge(*ptrFirst));
    // Source and target are the same list here, so the merge must append the four values present
    // at the start: 1 2 3 4 becomes eight values, not an endless or partial run.
    ptrFirst->createContent();
    EXPECT_EQ("1 2 3 4 1 2 3 4", ptrFirst->content());
}

// Types must match exactly, with no widening: a float is not merged into a double, nor an int into
// a short. A mismatch is reported by returning false and leaves the first encoding's values as
// they were.
TEST(EncodingTest, MergeTakesOnlyTheSameType)
{
    struct Case
    {
        const char* name;
        // The lambdas return raw pointers to derived classes; the conversion to AutoPtr<Encoding>
        // happens as std::function returns, and the AutoPtr then owns the object.
        std::function<AutoPtr<Encoding>()> first;
        std::function<AutoPtr<Encoding>()> second;
        bool merged;
        std::string content; // of the first after createContent()
    };
    // Has to outlive the encoding made from it, which keeps a reference. That is also why the
    // lambda using it captures by reference and not by value.
    const std::string ef("ef");
    // Octet encodings merge their octets, not their spelling: "AQ==" is the octet 01 and "Ag==" is
    // 02, so the result is 01 02, whereas joining the texts would leave padding in the middle. For
    // these classes content() holds the raw octets. A NullRefEncoding merges into a NullEncoding
    // because both have type 0, while CData with type 10 does not, although both carry plain text.
    const std::vector<Case> cases = {
        {"IntIntoShort", [] { return new ShortEncoding(short(1)); }, [] { return new IntEncoding(2); }, false, "1"},
        {"ShortIntoShort", [] { return new ShortEncoding(short(1)); }, [] { return new ShortEncoding(short(-2)); }, true, "1 -2"},
        {"LongIntoLong", [] { return new LongEncoding(1LL); }, [] { return new LongEncoding(2LL); }, true, "1 2"},
        {"BoolIntoBool", [] { return new BoolEncoding(true); }, [] { return new BoolEncoding("false true"); }, true, "true false true"},
        {"FloatIntoDouble", [] { return new DoubleEncoding(1.5); }, [] { return new FloatEncoding(2.5f); }, false, "1.5"},
        {"FloatIntoFloat", [] { return new FloatEncoding(1.5f); }, [] { return new FloatEncoding(2.5f); }, true, "1.5 2.5"},
        {"DoubleIntoDouble", [] { return new DoubleEncoding(1.5); }, [] { return new DoubleEncoding(0.1); }, true, "1.5 0.1"},
        {"UUIDIntoUUID", [] { return new UUIDEncoding(UUID_A); }, [] { return new UUIDEncoding(UUID_B); }, true, UUID_A + " " + UUID_B},
        {"HexIntoHex", [] { return new HexEncoding("0A"); }, [] { return new HexEncoding("FF"); }, true, "\x0A\xFF"},
        {"DWordIntoHex", [] { return new HexEncoding("0A"); }, [] { return new DWordEncoding("AQID"); }, false, "\x0A"},
        {"DWordIntoDWord", [] { return new DWordEncoding("AQ=="); }, [] { return new DWordEncoding("Ag=="); }, true, "\x01\x02"},
        {"CDataIntoCData", [] { return new CDataEncoding("ab"); }, [] { return new CDataEncoding("cd"); }, true, "abcd"},
        {"NullIntoCData", [] { return new CDataEncoding("ab"); }, [] { return new NullEncoding("cd"); }, false, "ab"},
        {"NullIntoNull", [] { return new NullEncoding("ab"); }, [] { return new NullEncoding("cd"); }, true, "abcd"},
        {"NullRefIntoNull", [] { return new NullEncoding("ab"); }, [&ef] { return new NullRefEncoding(ef); }, true, "abef"},
        {"CDataIntoNull", [] { return new NullEncoding("ab"); }, [] { return new CDataEncoding("cd"); }, false, "ab"},
    };
    for (const Case& c: cases)
    {
        SCOPED_TRACE(c.name);
        AutoPtr<Encoding> ptrFirst = c.first();
        AutoPtr<Encoding> ptrSecond = c.second();
        ptrSecond->createContent();
        const Encoding& second = *ptrSecond; // the writable content of a NullRefEncoding throws
        // A copy, not a reference, since a reference would change along with the object and the
        // comparison at the end could not fail.
        const std::string secondBefore = second.content();
        EXPECT_EQ(c.merged, ptrFirst->merge(second));
        // Run after refused merges too, so the expected content shows that the first encoding kept
        // just its own values.
        ptrFirst->createContent();
        EXPECT_EQ(c.content, ptrFirst->content());
        EXPECT_EQ(secondBefore, second.content()); // other is never changed
    }
}

// Merging throws for an argument of the same type as well as for a different one, so immutability
// takes precedence over the type comparison that makes other classes return false. The pointer is
// not const, so content() resolves to the writable overload, which throws.
TEST(EncodingTest, NullRefEncodingIsImmutable)
{
    const std::string data("data");
    AutoPtr<NullRefEncoding> ptrRef(new NullRefEncoding(data));
    AutoPtr<Encoding> ptrNull(new NullEncoding("x"));
    AutoPtr<Encoding> ptrInt(new IntEncoding(1));
    expectThrowWithMessage<Tarvo::InvalidAccessException>([&] { ptrRef->merge(*ptrNull); }, "NullRefEncoding is immutable");
    expectThrowWithMessage<Tarvo::InvalidAccessException>([&] { ptrRef->merge(*ptrInt); }, "NullRefEncoding is immutable");
    expectThrowWithMessage<Tarvo::InvalidAccessException>([&] { ptrRef->content(); }, "NullRefEncoding is immutable");
    EXPECT_EQ("data", data);
}

// Every constructor refuses what would leave it without data, and the text
// constructors what their parser refuses, each with its own message.
TEST(EncodingTest, ConstructorsRefuseEmptyAndInvalidData)
{
    struct Case
    {
        const char* name;
        // The AutoPtr inside each lambda releases the object if a constructor wrongly succeeds, so
        // a failing row does not leak as well.
        std::function<void()> construct;
        const char* message;
    };
    // The invalid rows fail for two different reasons. Some are out of range by the smallest step,
    // such as 32768 where a short ends at 32767, or by size, such as 1e39 where a float ends near
    // 3.4e38. Others name a valid value in a spelling that is refused: "+1", "True", "1.0" and a
    // lower-case UUID. Explicit std::string() and a zero length select the text and the octet
    // constructors, which give the same message when empty.
    const std::vector<Case> cases = {
        {"ShortEmptyText", [] { AutoPtr<Encoding> e(new ShortEncoding(std::string())); }, "Illegal (empty) data for ShortEncoding"},
        {"ShortEmptyList", [] { AutoPtr<Encoding> e(new ShortEncoding(std::vector<short>())); }, "Illegal (empty) data for ShortEncoding"},
        {"ShortInvalid", [] { AutoPtr<Encoding> e(new ShortEncoding("32768")); }, "Illegal value string for ShortEncoding"},
        {"IntEmptyText", [] { AutoPtr<Encoding> e(new IntEncoding(std::string())); }, "Illegal (empty) data for IntEncoding"},
        {"IntEmptyList", [] { AutoPtr<Encoding> e(new IntEncoding(std::vector<int>())); }, "Illegal (empty) data for IntEncoding"},
        {"IntInvalid", [] { AutoPtr<Encoding> e(new IntEncoding("+1")); }, "Illegal value string for IntEncoding"},
        {"LongEmptyText", [] { AutoPtr<Encoding> e(new LongEncoding(std::string())); }, "Illegal (empty) data for LongEncoding"},
        {"LongEmptyList", [] { AutoPtr<Encoding> e(new LongEncoding(std::vector<long long>())); }, "Illegal (empty) data for LongEncoding"},
        {"LongInvalid", [] { AutoPtr<Encoding> e(new LongEncoding("9223372036854775808")); }, "Illegal value string for LongEncoding"},
        {"BoolEmptyText", [] { AutoPtr<Encoding> e(new BoolEncoding("")); }, "Illegal (empty) data for BoolEncoding"},
        {"BoolEmptyList", [] { AutoPtr<Encoding> e(new BoolEncoding(std::vector<bool>())); }, "Illegal (empty) data for BoolEncoding"},
        {"BoolInvalid", [] { AutoPtr<Encoding> e(new BoolEncoding("True")); }, "Illegal value string for BoolEncoding"},
        {"FloatEmptyText", [] { AutoPtr<Encoding> e(new FloatEncoding(std::string())); }, "Illegal (empty) data for FloatEncoding"},
        {"FloatEmptyList", [] { AutoPtr<Encoding> e(new FloatEncoding(std::vector<float>())); }, "Illegal (empty) data for FloatEncoding"},
        {"FloatInvalid", [] { AutoPtr<Encoding> e(new FloatEncoding("1e39")); }, "Illegal value string for FloatEncoding"},
        {"DoubleEmptyText", [] { AutoPtr<Encoding> e(new DoubleEncoding(std::string())); }, "Illegal (empty) data for DoubleEncoding"},
        {"DoubleEmptyList", [] { AutoPtr<Encoding> e(new DoubleEncoding(std::vector<double>())); }, "Illegal (empty) data for DoubleEncoding"},
        {"DoubleInvalid", [] { AutoPtr<Encoding> e(new DoubleEncoding("1.0")); }, "Illegal value string for DoubleEncoding"},
        {"UUIDEmptyText", [] { AutoPtr<Encoding> e(new UUIDEncoding(std::string())); }, "Illegal (empty) data for UUIDEncoding"},
        {"UUIDEmptyList", [] { AutoPtr<Encoding> e(new UUIDEncoding(std::vector<Tarvo::UUID>())); }, "Illegal (empty) data for UUIDEncoding"},
        {"UUIDInvalid", [] { AutoPtr<Encoding> e(new UUIDEncoding("01234567-89ab-cdef-0123-456789abcdef")); }, "Illegal value string for UUIDEncoding"},
        {"HexEmptyText", [] { AutoPtr<Encoding> e(new HexEncoding(std::string())); }, "Zero-length data for hex encoding"},
        {"HexNoOctets", [] { AutoPtr<Encoding> e(new HexEncoding("", 0)); }, "Zero-length data for hex encoding"},
        {"HexInvalid", [] { AutoPtr<Encoding> e(new HexEncoding("0AG0")); }, "Invalid hex-encoded data"},
        {"DWordEmptyText", [] { AutoPtr<Encoding> e(new DWordEncoding(std::string())); }, "Zero-length data for dword encoding"},
        {"DWordNoOctets", [] { AutoPtr<Encoding> e(new DWordEncoding("", 0)); }, "Zero-length data for dword encoding"},
        {"DWordInvalid", [] { AutoPtr<Encoding> e(new DWordEncoding("AQ*D")); }, "Invalid base64-encoded data"},
        {"CDataEmptyText", [] { AutoPtr<Encoding> e(new CDataEncoding(std::string())); }, "Illegal empty string for CDataEncoding"},
        {"CDataNoOctets", [] { AutoPtr<Encoding> e(new CDataEncoding("x", 0)); }, "Illegal empty string for CDataEncoding"},
        {"NullEmptyText", [] { AutoPtr<Encoding> e(new NullEncoding(std::string())); }, "Illegal empty string for NullEncoding"},
        {"NullNoOctets", [] { AutoPtr<Encoding> e(new NullEncoding("x", 0)); }, "Illegal empty string for NullEncoding"},
    };
    for (const Case& c: cases)
    {
        SCOPED_TRACE(c.name);
        expectThrowWithMessage<FISEncodingException>(c.construct, c.message);
    }
}

TEST(EncodingTest, BoolEncodingTakesAStringLiteralAsText)
{
    // A literal converts to bool before std::string; the text overload must win.
    AutoPtr<BoolEncoding> ptrBool(new BoolEncoding("false"));
    // An assertion that stops the test, because the next line reads element 0 and an empty list
    // would make that undefined.
    ASSERT_EQ(1u, ptrBool->values().size());
    // Tells the two overloads apart: a literal converted to bool is a non-null pointer and would
    // give true, so false can only come from parsing the text.
    EXPECT_FALSE(ptrBool->values()[0]);
    EXPECT_EQ("true", BoolEncoding::VAL_TRUE);
    EXPECT_EQ("false", BoolEncoding::VAL_FALSE);
}

TEST(EncodingTest, MethodsReturnTheClassFunctions)
{
    AutoPtr<Encoding> ptrInt(new IntEncoding(1));
    EXPECT_EQ(IntEncoding::TYPE, ptrInt->type()); // binds the constant to a reference: it needs a definition
    EXPECT_EQ(&IntEncoding::encode, ptrInt->encodeMethod());
    EXPECT_EQ(&IntEncoding::check, ptrInt->checkMethod());
    // The cast states which signature of decode is meant, since the address of an overloaded name
    // has no type of its own.
    EXPECT_EQ(static_cast<DecodeFunction>(&IntEncoding::decode), ptrInt->decodeMethod());
    const std::string text("x");
    AutoPtr<Encoding> ptrRef(new NullRefEncoding(text));
    // A NullRefEncoding reports the functions of NullEncoding, in line with the type number they
    // share.
    EXPECT_EQ(&NullEncoding::encode, ptrRef->encodeMethod());
    EXPECT_EQ(static_cast<DecodeFunction>(&NullEncoding::decode), ptrRef->decodeMethod());
}

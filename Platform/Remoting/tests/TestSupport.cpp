/*
 * Implements a remoting transport that stays within the process, with a line-based text format and
 * a log of every step. TextSerializer writes one record per line; TextDeserializer splits a
 * message into records and consumes them strictly in order. InMemoryTransport collects the request
 * in a string stream, runs the ORB on it in the calling thread and keeps the reply for the client
 * to read. Client and server side have separate transports and so separate logs. InMemoryListener
 * only records what the ORB tells it.
 */
#include "TestSupport.h"

#include "Tarvo/Remoting/ORB.h"
#include "Tarvo/Remoting/RemotingException.h"

#include <iomanip>
#include <limits>
#include <set>

namespace Tarvo {
namespace Remoting {
namespace Test {

namespace {

// Every field starts with "=" so that an empty one survives the split at spaces.
std::string field(const std::string& text)
{
    // Escapes the whitespace that would break up a record or a line, and NUL; "a b" becomes
    // "=a\sb" and an empty text just "=".
    std::string out("=");
    for (char c: text)
    {
        switch (c)
        {
        case '\\': out += "\\\\"; break;
        case ' ':  out += "\\s"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\0': out += "\\0"; break;
        // All other bytes pass unchanged, including those of UTF-8 sequences.
        default:   out += c;
        }
    }
    return out;
}

// Undoes field(). A missing "=", a backslash at the end and an unknown escape throw, so damaged
// text is not taken for a value.
std::string unfield(const std::string& text)
{
    if (text.empty() || text[0] != '=')
        throw DeserializerException("Bad field", text);
    std::string out;
    for (std::size_t i = 1; i < text.size(); ++i)
    {
        if (text[i] != '\\')
        {
            out += text[i];
            continue;
        }
        // Steps on to the letter after the backslash; without the check a text like "=a\" would be
        // read past its last character.
        if (++i == text.size())
            throw DeserializerException("Bad escape", text);
        switch (text[i])
        {
        case '\\': out += '\\'; break;
        case 's':  out += ' '; break;
        case 'n':  out += '\n'; break;
        case 'r':  out += '\r'; break;
        case 't':  out += '\t'; break;
        case '0':  out += '\0'; break;
        default:   throw DeserializerException("Bad escape", text);
        }
    }
    return out;
}

// Writes enough digits for a floating-point number to be read back unchanged: 9 for a float, 17
// for a double, given IEEE formats. The precision has no effect on integers.
template <class T>
std::string numberText(T value)
{
    std::ostringstream ostr;
    ostr << std::setprecision(std::numeric_limits<T>::max_digits10) << value;
    return ostr.str();
}

const char HEX[] = "0123456789abcdef";

// Log of the server side whose call is running on this thread, or null outside of runServer(). One
// pointer per thread keeps parallel calls from writing into each other's logs. It does not own the
// log.
thread_local CallLog* tpServerLog = nullptr;

} // namespace


// Gives code outside the unnamed namespace access to the same escaping.
std::string encodeField(const std::string& text)
{
    return field(text);
}


//
// TextSerializer
//

TextSerializer::TextSerializer(CallLog& log): _log(log)
{
}

// All output goes through here, so writing after a reset and before a new stream is set throws
// instead of using an old stream.
void TextSerializer::record(const std::string& line)
{
    if (!_pOstr)
        throw SerializerException("No output stream");
    *_pOstr << line << '\n';
}

// Shared by all simple types. An int a of 2 becomes "value =a =int =2"; the type name lets the
// reader refuse a value of another type. The log entry comes first and stays even if writing
// fails.
void TextSerializer::value(const std::string& type, const std::string& name, const std::string& text)
{
    _log.push_back("ser.serialize(" + name + ")");
    record("value " + field(name) + " " + field(type) + " " + field(text));
}

// Writes the start record, then the optional namespace, then the headers; the values follow only
// after these.
void TextSerializer::messageStart(const std::string& kind, const std::string& name)
{
    record(kind + " " + field(name));
    if (hasProperty(PROP_NAMESPACE))
        record("namespace " + field(getProperty(PROP_NAMESPACE)));
    // Several headers can be pending under the one property. Popping them ends the loop and keeps
    // them out of the next message; the set puts their records into sorted order.
    std::set<std::string> headers;
    while (hasProperty(PROP_HEADER))
    {
        headers.insert(getProperty(PROP_HEADER));
        popProperty(PROP_HEADER);
    }
    for (const std::string& header: headers)
        record("header " + field(header));
}

// Attributes are only logged; the text format has no record for them.
void TextSerializer::pushAttribute(const std::string& namespaceURI, const std::string& name)
{
    _log.push_back("ser.pushAttribute(" + namespaceURI + "," + name + ")");
}

void TextSerializer::serializeRequestStart(const std::string& name)
{
    _log.push_back("ser.serializeRequestStart(" + name + ")");
    messageStart("request", name);
}

// The end record repeats the name, which the reader checks.
void TextSerializer::serializeRequestEnd(const std::string& name)
{
    _log.push_back("ser.serializeRequestEnd(" + name + ")");
    record("end " + field(name));
}

void TextSerializer::serializeReplyStart(const std::string& name)
{
    _log.push_back("ser.serializeReplyStart(" + name + ")");
    messageStart("reply", name);
}

void TextSerializer::serializeReplyEnd(const std::string& name)
{
    _log.push_back("ser.serializeReplyEnd(" + name + ")");
    record("end " + field(name));
}

// Nesting is shown only by the start and end records around the members; the members are written
// like top-level values.
void TextSerializer::serializeComplexTypeStart(const std::string& name)
{
    _log.push_back("ser.serializeComplexTypeStart(" + name + ")");
    record("complex " + field(name));
}

void TextSerializer::serializeComplexTypeEnd(const std::string& name)
{
    _log.push_back("ser.serializeComplexTypeEnd(" + name + ")");
    record("endcomplex " + field(name));
}

void TextSerializer::serializeError(std::ostream& ostr, const std::string& name, Tarvo::Exception& exc)
{
    // A request that could not be read or called is marked as such.
    _log.push_back("ser.serializeError(" + name + "," + exc.displayText() +
                   (hasProperty(PROP_REQUEST_FAULT) ? ",request)" : ")"));
    // An error can come after a reset, when no stream is set, so it brings its own; record() below
    // depends on this assignment.
    _pOstr = &ostr;
    record("error " + field(name) + " " + field(exc.name()) + " " + field(exc.message()));
}

// Small character types are written as numbers, since a stream would print them as characters; -1
// becomes "-1". The overloads call this->value because their parameter hides the method's name.
void TextSerializer::serialize(const std::string& name, signed char value) { this->value("signed char", name, numberText<int>(value)); }
void TextSerializer::serialize(const std::string& name, unsigned char value) { this->value("unsigned char", name, numberText<int>(value)); }
void TextSerializer::serialize(const std::string& name, short value) { this->value("short", name, numberText(value)); }
void TextSerializer::serialize(const std::string& name, unsigned short value) { this->value("unsigned short", name, numberText(value)); }
void TextSerializer::serialize(const std::string& name, int value) { this->value("int", name, numberText(value)); }
void TextSerializer::serialize(const std::string& name, unsigned int value) { this->value("unsigned int", name, numberText(value)); }
void TextSerializer::serialize(const std::string& name, long value) { this->value("long", name, numberText(value)); }
void TextSerializer::serialize(const std::string& name, unsigned long value) { this->value("unsigned long", name, numberText(value)); }
void TextSerializer::serialize(const std::string& name, long long value) { this->value("long long", name, numberText(value)); }
void TextSerializer::serialize(const std::string& name, unsigned long long value) { this->value("unsigned long long", name, numberText(value)); }
void TextSerializer::serialize(const std::string& name, bool value) { this->value("bool", name, value ? "true" : "false"); }
void TextSerializer::serialize(const std::string& name, float value) { this->value("float", name, numberText(value)); }
void TextSerializer::serialize(const std::string& name, double value) { this->value("double", name, numberText(value)); }
// A plain char travels as the character itself, escaped like any text, and not as a number.
void TextSerializer::serialize(const std::string& name, char value) { this->value("char", name, std::string(1, value)); }
// Has the same type name as std::string, so the reader cannot tell the two apart and need not.
void TextSerializer::serialize(const std::string& name, const char* value) { this->value("string", name, value); }
void TextSerializer::serialize(const std::string& name, const std::string& value) { this->value("string", name, value); }

void TextSerializer::serialize(const std::string& name, const std::vector<char>& value)
{
    std::string hex;
    for (char c: value)
    {
        // The cast to unsigned char keeps the index within 0 to 15: FF gives "ff", where a
        // negative char would index before the table.
        hex += HEX[static_cast<unsigned char>(c) >> 4];
        hex += HEX[static_cast<unsigned char>(c) & 0xF];
    }
    this->value("bytes", name, hex);
}

// The count goes in front so that the reader knows how many elements to ask for.
void TextSerializer::serializeVectorBegin(const std::string& name, unsigned size)
{
    _log.push_back("ser.serializeVectorBegin(" + name + "," + std::to_string(size) + ")");
    record("vector " + field(name) + " " + field(std::to_string(size)));
}

void TextSerializer::serializeVectorEnd(const std::string& name)
{
    _log.push_back("ser.serializeVectorEnd(" + name + ")");
    record("endvector " + field(name));
}

void TextSerializer::serializeNullElement(const std::string& name)
{
    _log.push_back("ser.serializeNullElement(" + name + ")");
    record("null " + field(name));
}

// Forgets the stream, so nothing can be written until a new one is set.
void TextSerializer::resetImpl()
{
    _log.push_back("ser.resetImpl");
    _pOstr = nullptr;
}

// Only the address is kept; the stream must live for as long as the message is being written.
void TextSerializer::setOutputStreamImpl(std::ostream& ostr)
{
    _log.push_back("ser.setOutputStreamImpl");
    _pOstr = &ostr;
}


//
// TextDeserializer
//

TextDeserializer::TextDeserializer(CallLog& log): _log(log)
{
}

void TextDeserializer::resetImpl()
{
    _log.push_back("deser.resetImpl");
    _records.clear();
    _next = 0;
}

// Reads the stream to its end and splits it at once, so a malformed line is reported before any
// name or value is asked for. Later calls work on the records alone.
void TextDeserializer::setInputStreamImpl(std::istream& istr)
{
    _log.push_back("deser.setInputStreamImpl");
    // Starts afresh even without a reset before, so records of two messages cannot mix.
    _records.clear();
    _next = 0;
    std::string line;
    while (std::getline(istr, line))
    {
        std::istringstream fields(line);
        Record r;
        std::string f;
        fields >> r.kind >> f;
        // A record needs at least a kind and a name. "bogus" has no second field and is refused,
        // as is an empty line; an empty name is written as "=" and passes.
        if (r.kind.empty() || f.empty())
            throw DeserializerException("Bad record", line);
        r.name = unfield(f);
        while (fields >> f)
            r.args.push_back(unfield(f));
        _records.push_back(r);
    }
}

// Looks at the first record without consuming it. An error record is accepted in place of either
// kind, so that messageStart() can turn it into an exception. The reference is valid until the
// records are cleared.
const std::string& TextDeserializer::detect(const std::string& kind)
{
    if (_records.empty() || (_records[0].kind != kind && _records[0].kind != "error"))
        throw DeserializerException("Not a " + kind);
    return _records[0].name;
}

const std::string& TextDeserializer::detectRequestName()
{
    _log.push_back("deser.detectRequestName");
    return detect("request");
}

const std::string& TextDeserializer::detectReplyName()
{
    _log.push_back("deser.detectReplyName");
    return detect("reply");
}

// Consumes everything ahead of the values: the start record, the namespace and the headers. The
// position then stands on the first value or on the end record.
void TextDeserializer::messageStart(const std::string& kind, const std::string& name)
{
    const std::string found = detect(kind);
    // Must come before the comparison of names: an error carries the method's name, or none, so it
    // would otherwise be reported as a wrong reply.
    if (_records[0].kind == "error")
    {
        const Record& r = _records[0];
        // The fields "Invalid argument" and "Division by zero" become "Invalid argument: Division
        // by zero".
        throw RemoteException(r.args.at(0) + ": " + r.args.at(1));
    }
    if (found != name)
        throw WrongReplyException(found);
    _next = 1;

    // Takes the expected headers from the properties and empties them, as the writing side does,
    // so they hold for this message only.
    std::set<std::string> expected;
    while (hasProperty(Serializer::PROP_HEADER))
    {
        expected.insert(getProperty(Serializer::PROP_HEADER));
        popProperty(Serializer::PROP_HEADER);
    }
    std::set<std::string> announced;
    // Namespace and header records may come in any order; the first record of another kind ends
    // the loop and stays unread. The namespace is logged but not compared.
    for (; _next < _records.size(); ++_next)
    {
        const Record& r = _records[_next];
        if (r.kind == "namespace")
            _log.push_back("deser.namespace(" + r.name + ")");
        else if (r.kind == "header")
            announced.insert(r.name);
        else
            break;
    }
    // The headers of a message are those its reader was told of.
    if (announced != expected)
        throw DeserializerException("Headers differ from those announced", name);
}

void TextDeserializer::deserializeRequestStart(const std::string& name)
{
    _log.push_back("deser.deserializeRequestStart(" + name + ")");
    messageStart("request", name);
}

void TextDeserializer::deserializeReplyStart(const std::string& name)
{
    _log.push_back("deser.deserializeReplyStart(" + name + ")");
    messageStart("reply", name);
}

void TextDeserializer::deserializeRequestEnd(const std::string& name)
{
    // The end record must be next, so a value that nobody asked for makes the request fail instead
    // of being ignored.
    _log.push_back("deser.deserializeRequestEnd(" + name + ")");
    if (!take("end", name))
        throw DeserializerException("Unread values before the end of", name);
}

void TextDeserializer::deserializeReplyEnd(const std::string& name)
{
    _log.push_back("deser.deserializeReplyEnd(" + name + ")");
    if (!take("end", name))
        throw DeserializerException("Unread values before the end of", name);
}

// The one place where reading moves on, apart from messageStart(). It consumes the next record
// only if both kind and name match; otherwise the position stays and null comes back. Values must
// therefore be read in the order in which they were written. The pointer is valid until the
// records are cleared.
const TextDeserializer::Record* TextDeserializer::take(const std::string& kind, const std::string& name)
{
    if (_next < _records.size() && _records[_next].kind == kind && _records[_next].name == name)
        return &_records[_next++];
    return nullptr;
}

void TextDeserializer::pushAttribute(const std::string& namespaceURI, const std::string& name, bool mandatory)
{
    _log.push_back("deser.pushAttribute(" + namespaceURI + "," + name + "," + (mandatory ? "true" : "false") + ")");
}

// When an optional struct is absent, false is returned and the record found there can still be
// read by the next call.
bool TextDeserializer::deserializeComplexTypeStart(const std::string& name, bool mandatory)
{
    _log.push_back("deser.deserializeComplexTypeStart(" + name + ")");
    if (take("complex", name))
        return true;
    if (mandatory)
        throw MissingParamException(name);
    return false;
}

// Fails if members were left unread, or if the struct was closed under another name.
void TextDeserializer::deserializeComplexTypeEnd(const std::string& name)
{
    _log.push_back("deser.deserializeComplexTypeEnd(" + name + ")");
    if (!take("endcomplex", name))
        throw DeserializerException("Unread members in", name);
}

// Finds the text of a simple value; null means that an optional one is absent. The log entry is
// made before the search, so a missing value shows in the log as well.
const std::string* TextDeserializer::valueText(const std::string& name, bool mandatory, const char* type)
{
    _log.push_back("deser.deserialize(" + name + ")");
    const Record* pRecord = take("value", name);
    if (!pRecord)
    {
        if (mandatory)
            throw MissingParamException(name);
        return nullptr;
    }
    // The type names must be equal; there is no conversion, not even from int to long.
    if (pRecord->args.size() != 2 || pRecord->args[0] != type)
        throw DeserializerException("Wrong type of value", name);
    return &pRecord->args[1];
}

// Reads any number type from its text. If an optional value is absent, the caller's variable keeps
// its content.
template <class T>
bool TextDeserializer::number(const std::string& name, bool mandatory, T& value, const char* type)
{
    const std::string* pText = valueText(name, mandatory, type);
    if (!pText)
        return false;
    std::istringstream istr(*pText);
    using Read = typename std::conditional<sizeof(T) == 1, int, T>::type;  // chars are numbers here
    Read read{};
    // Wants the whole text used up: "12" passes, while "12x" stops at the x and is refused.
    if (!(istr >> read) || !istr.eof())
        throw DeserializerException("Bad number", *pText);
    value = static_cast<T>(read);
    return true;
}

// The type names in this group must stay equal to those the serializer writes, or valueText()
// refuses the value.
bool TextDeserializer::deserialize(const std::string& name, bool mandatory, signed char& value) { return number(name, mandatory, value, "signed char"); }
bool TextDeserializer::deserialize(const std::string& name, bool mandatory, unsigned char& value) { return number(name, mandatory, value, "unsigned char"); }
bool TextDeserializer::deserialize(const std::string& name, bool mandatory, short& value) { return number(name, mandatory, value, "short"); }
bool TextDeserializer::deserialize(const std::string& name, bool mandatory, unsigned short& value) { return number(name, mandatory, value, "unsigned short"); }
bool TextDeserializer::deserialize(const std::string& name, bool mandatory, int& value) { return number(name, mandatory, value, "int"); }
bool TextDeserializer::deserialize(const std::string& name, bool mandatory, unsigned int& value) { return number(name, mandatory, value, "unsigned int"); }
bool TextDeserializer::deserialize(const std::string& name, bool mandatory, long& value) { return number(name, mandatory, value, "long"); }
bool TextDeserializer::deserialize(const std::string& name, bool mandatory, unsigned long& value) { return number(name, mandatory, value, "unsigned long"); }
bool TextDeserializer::deserialize(const std::string& name, bool mandatory, long long& value) { return number(name, mandatory, value, "long long"); }
bool TextDeserializer::deserialize(const std::string& name, bool mandatory, unsigned long long& value) { return number(name, mandatory, value, "unsigned long long"); }
bool TextDeserializer::deserialize(const std::string& name, bool mandatory, float& value) { return number(name, mandatory, value, "float"); }
bool TextDeserializer::deserialize(const std::string& name, bool mandatory, double& value) { return number(name, mandatory, value, "double"); }

bool TextDeserializer::deserialize(const std::string& name, bool mandatory, bool& value)
{
    const std::string* pText = valueText(name, mandatory, "bool");
    if (!pText)
        return false;
    // Only the two words the serializer writes are accepted; 1 or 0 is an error.
    if (*pText != "true" && *pText != "false")
        throw DeserializerException("Bad bool", *pText);
    value = *pText == "true";
    return true;
}

bool TextDeserializer::deserialize(const std::string& name, bool mandatory, char& value)
{
    const std::string* pText = valueText(name, mandatory, "char");
    if (!pText)
        return false;
    // The size is checked after unescaping, so a space written as \s counts as one character.
    if (pText->size() != 1)
        throw DeserializerException("Bad char", *pText);
    value = (*pText)[0];
    return true;
}

bool TextDeserializer::deserialize(const std::string& name, bool mandatory, std::string& value)
{
    const std::string* pText = valueText(name, mandatory, "string");
    if (!pText)
        return false;
    value = *pText;
    return true;
}

// Reverses the hex text of the serializer, two digits for each byte; "7f80" gives two bytes and an
// empty text gives none.
bool TextDeserializer::deserialize(const std::string& name, bool mandatory, std::vector<char>& value)
{
    const std::string* pText = valueText(name, mandatory, "bytes");
    if (!pText)
        return false;
    if (pText->size() % 2 != 0)
        throw DeserializerException("Bad hex", *pText);
    // Drops what the caller's vector held, so that the result is the message's bytes alone.
    value.clear();
    for (std::size_t i = 0; i < pText->size(); i += 2)
        value.push_back(static_cast<char>(std::stoi(pText->substr(i, 2), nullptr, 16)));
    return true;
}

// Delivers only the count, 2 for "vector =values =2". The caller then reads that many elements and
// ends with deserializeVectorEnd().
bool TextDeserializer::deserializeVectorBegin(const std::string& name, bool mandatory, unsigned& size)
{
    _log.push_back("deser.deserializeVectorBegin(" + name + ")");
    const Record* pRecord = take("vector", name);
    if (!pRecord)
    {
        if (mandatory)
            throw MissingParamException(name);
        return false;
    }
    size = static_cast<unsigned>(std::stoul(pRecord->args.at(0)));
    return true;
}

// Catches a count smaller than the number of elements, because the next record is then still an
// element.
void TextDeserializer::deserializeVectorEnd(const std::string& name)
{
    _log.push_back("deser.deserializeVectorEnd(" + name + ")");
    if (!take("endvector", name))
        throw DeserializerException("Unread elements in", name);
}

// Consumes the null record if it is next; otherwise the position stays as it is.
void TextDeserializer::deserializeNullElement(const std::string& name)
{
    _log.push_back("deser.deserializeNullElement(" + name + ")");
    take("null", name);
}


//
// InMemoryTransport
//

const std::string InMemoryTransport::ID("memory");

// Both serializers write into the transport's own log, which puts their calls and those of the
// transport into one sequence.
InMemoryTransport::InMemoryTransport(): _serializer(_log), _deserializer(_log)
{
}

InMemoryTransport::~InMemoryTransport() = default;

const std::string& InMemoryTransport::endPoint() const
{
    return _endPoint;
}

void InMemoryTransport::connect(const std::string& endPoint)
{
    // Logged even if a connection exists, but then the old endpoint is kept.
    _log.push_back("connect(" + endPoint + ")");
    if (_connected)
        return;
    _endPoint = endPoint;
    _connected = true;
}

// The log and the last messages stay, so a test can still examine them afterwards.
void InMemoryTransport::disconnect()
{
    _log.push_back("disconnect");
    _endPoint.clear();
    _connected = false;
}

bool InMemoryTransport::connected() const
{
    return _connected;
}

std::ostream& InMemoryTransport::prepareExecuteOneWay(const std::string&, const std::string& typeId, const std::string& methodName)
{
    _log.push_back("prepareExecuteOneWay(" + typeId + "," + methodName + ")");
    // str() removes the previous request and clear() the error state; a stream that had failed
    // would otherwise accept no new text.
    _request.str("");
    _request.clear();
    return _request;
}

void InMemoryTransport::doExecuteOneWay(const std::string&, const std::string& typeId, const std::string& methodName)
{
    _log.push_back("doExecuteOneWay(" + typeId + "," + methodName + ")");
    // A one-way call has no endExecute, so the server must run here. Its reply is stored but not
    // handed to the caller.
    runServer();
}

std::ostream& InMemoryTransport::prepareExecute(const std::string&, const std::string& typeId, const std::string& methodName)
{
    _log.push_back("prepareExecute(" + typeId + "," + methodName + ")");
    _request.str("");
    _request.clear();
    return _request;
}

// Only logs; the server runs in endExecute(), where the reply is needed.
void InMemoryTransport::doExecute(const std::string&, const std::string& typeId, const std::string& methodName)
{
    _log.push_back("doExecute(" + typeId + "," + methodName + ")");
}

std::istream& InMemoryTransport::endExecute(const std::string&, const std::string& typeId, const std::string& methodName)
{
    _log.push_back("endExecute(" + typeId + "," + methodName + ")");
    runServer();
    // The stream belongs to the transport, and its content is replaced by the next call.
    return _reply;
}

// Plays the server for the request collected so far, in the caller's thread: it hands the text to
// the ORB, adds an error document if there is no object, and loads the reply for reading.
void InMemoryTransport::runServer()
{
    if (!_connected)
        throw RemotingException("Not connected");
    // Created at the first call and kept for later ones. It stands for the server side and is not
    // itself connected.
    if (!_ptrServer)
        _ptrServer.reset(new InMemoryTransport);
    // Makes serverLog() show the latest call only, while the client's own log goes on growing.
    _ptrServer->_log.clear();
    _lastRequest = _request.str();
    std::istringstream requestBody(_lastRequest);
    std::ostringstream replyBody;
    // As a listener's worker does: the ORB answers, or the worker reports
    // that there is no such object.
    tpServerLog = &_ptrServer->_log;
    try
    {
        _found = ORB::instance().invoke(_endPoint, requestBody, replyBody, *_ptrServer);
    }
    catch (...)
    {
        // Cleared on this path too, or a later note() on this thread would write into a log that
        // may be gone by then.
        tpServerLog = nullptr;
        throw;
    }
    tpServerLog = nullptr;
    if (!_found)
    {
        // The error is written with an empty name, as the request was not read and its method is
        // unknown. The endpoint is the full URI, which ends up in the message.
        UnknownObjectException exc("Object not found", _endPoint);
        _ptrServer->getSerializer().serializeError(replyBody, "", exc);
    }
    _lastReply = replyBody.str();
    _reply.str(_lastReply);
    // The client has read the previous reply up to its end, which leaves flags on the stream. They
    // must be cleared before seekg, which does nothing on a failed stream.
    _reply.clear();
    _reply.seekg(0);
}

// Lets code running on the server side leave a mark between the serializer's entries. Outside of a
// call the line is dropped.
void InMemoryTransport::note(const std::string& line)
{
    if (tpServerLog)
        tpServerLog->push_back(line);
}

const CallLog& InMemoryTransport::serverLog() const
{
    // Stands in until the first call has created a server side, so that a reference can be
    // returned in either case.
    static const CallLog empty;
    return _ptrServer ? _ptrServer->_log : empty;
}

Serializer& InMemoryTransport::getSerializer()
{
    return _serializer;
}

Deserializer& InMemoryTransport::getDeserializer()
{
    return _deserializer;
}

Transport* InMemoryTransportFactory::create()
{
    // A new transport for every request, so proxies do not share logs or streams; the factory
    // keeps no pointer to it.
    return new InMemoryTransport;
}


//
// InMemoryListener
//

InMemoryListener::InMemoryListener(const std::string& endPoint): Listener(endPoint)
{
}

const std::string& InMemoryListener::getTransportId() const
{
    return InMemoryTransport::ID;
}

void InMemoryListener::registerObject(RemoteObject::Ptr pObject, Skeleton::Ptr, const std::string& uri,
                                      const std::string& path, bool secure)
{
    // Objects may be registered from several threads at once, as in ORBTest's concurrent test, so
    // the events are locked.
    std::lock_guard<std::mutex> lock(_mutex);
    // For example "register calc2", then the URI, the path and, for a secure object, the word
    // secure.
    _events.push_back("register " + pObject->objectId() + " " + uri + " " + path + (secure ? " secure" : ""));
}

void InMemoryListener::unregisterObject(RemoteObject::Ptr pObject)
{
    std::lock_guard<std::mutex> lock(_mutex);
    _events.push_back("unregister " + pObject->objectId());
}

CallLog InMemoryListener::events() const
{
    // The copy is made under the lock, so the caller's list does not change while it is examined.
    std::lock_guard<std::mutex> lock(_mutex);
    return _events;
}

} } } // namespace Tarvo::Remoting::Test

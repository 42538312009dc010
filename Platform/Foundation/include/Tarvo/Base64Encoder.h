#ifndef Tarvo_Foundation_Base64Encoder_INCLUDED
#define Tarvo_Foundation_Base64Encoder_INCLUDED

#include "Tarvo/BinaryTextEncoderBuf.h"

#include <ostream>

namespace Tarvo {

/// The stream buffer behind Base64Encoder: turns every three octets written
/// into four characters of the base64 alphabet (A-Z a-z 0-9 + /) on the target
/// stream, which it does not own.
class Base64EncoderBuf: public BinaryTextEncoderBuf
{
public:
    explicit Base64EncoderBuf(std::ostream& ostr);
    ~Base64EncoderBuf() override;

protected:
    std::streamsize xsputn(const char* s, std::streamsize n) override;

    /// Writes the last, partial group with "=" padding.
    void closeImpl() override;

private:
    void writeGroup(const unsigned char* group, int count);

    unsigned char _group[3];
    int           _groupLength;
};

/// Base class that constructs the buffer before the stream that uses it.
class Base64EncoderIOS
{
protected:
    explicit Base64EncoderIOS(std::ostream& ostr): _buf(ostr) {}
    Base64EncoderBuf _buf;
};

/// An output stream that writes what it is given as base64 text (standard
/// alphabet, "=" padding) onto another stream, which it does not own.
///
/// Lines are broken after 72 characters unless setLineLength says otherwise
/// (0: one line). close() must be called, or the encoder destroyed, to write
/// the last group; write nothing after close(). One thread at a time.
///
///     std::ostringstream text;
///     Base64Encoder encoder(text);
///     encoder.setLineLength(0);
///     encoder.write("\x01\x02\x03", 3);
///     encoder.close();              // text.str() == "AQID"
class Base64Encoder: private Base64EncoderIOS, public std::ostream
{
public:
    static constexpr int DEFAULT_LINE_LENGTH = 72;

    explicit Base64Encoder(std::ostream& ostr);
    ~Base64Encoder() override;

    void setLineLength(int lineLength) { _buf.setLineLength(lineLength); }
    int getLineLength() const { return _buf.getLineLength(); }

    /// Writes the pending octets with padding and flushes the target; sets
    /// badbit on this stream if the target failed.
    void close();
};

} // namespace Tarvo

#endif

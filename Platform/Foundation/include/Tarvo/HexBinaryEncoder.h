#ifndef Tarvo_Foundation_HexBinaryEncoder_INCLUDED
#define Tarvo_Foundation_HexBinaryEncoder_INCLUDED

#include "Tarvo/BinaryTextEncoderBuf.h"

#include <ostream>

namespace Tarvo {

/// The stream buffer behind HexBinaryEncoder: writes two hexadecimal digits
/// per octet onto the target stream, which it does not own.
class HexBinaryEncoderBuf: public BinaryTextEncoderBuf
{
public:
    explicit HexBinaryEncoderBuf(std::ostream& ostr);
    ~HexBinaryEncoderBuf() override;

    /// Upper-case digits A-F when true, a-f (the default) when false.
    void setUppercase(bool flag = true) { _uppercase = flag; }
    bool getUppercase() const { return _uppercase; }

protected:
    std::streamsize xsputn(const char* s, std::streamsize n) override;

private:
    bool _uppercase;
};

/// Base class that constructs the buffer before the stream that uses it.
class HexBinaryEncoderIOS
{
protected:
    explicit HexBinaryEncoderIOS(std::ostream& ostr): _buf(ostr) {}
    HexBinaryEncoderBuf _buf;
};

/// An output stream that writes what it is given as hexadecimal text onto
/// another stream (not owned), two digits per octet, most significant first.
///
/// Lower-case digits and lines of 72 characters unless setUppercase and
/// setLineLength (0: one line) say otherwise. Call close() (or destroy the
/// encoder) before taking the text. One thread at a time.
class HexBinaryEncoder: private HexBinaryEncoderIOS, public std::ostream
{
public:
    static constexpr int DEFAULT_LINE_LENGTH = 72;

    explicit HexBinaryEncoder(std::ostream& ostr);
    ~HexBinaryEncoder() override;

    void setLineLength(int lineLength) { _buf.setLineLength(lineLength); }
    int getLineLength() const { return _buf.getLineLength(); }
    void setUppercase(bool flag = true) { _buf.setUppercase(flag); }
    bool getUppercase() const { return _buf.getUppercase(); }

    /// Flushes the target; sets badbit on this stream if the target failed.
    void close();
};

} // namespace Tarvo

#endif

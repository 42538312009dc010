#ifndef Tarvo_Foundation_HexBinaryDecoder_INCLUDED
#define Tarvo_Foundation_HexBinaryDecoder_INCLUDED

#include "Tarvo/BinaryTextDecoderBuf.h"

#include <istream>

namespace Tarvo {

/// The stream buffer behind HexBinaryDecoder. Reads hexadecimal text from a
/// source stream it does not own and delivers the octets. Malformed text makes
/// underflow() throw DataFormatException, which the istream turns into badbit.
class HexBinaryDecoderBuf: public BinaryTextDecoderBuf
{
public:
    explicit HexBinaryDecoderBuf(std::istream& istr);
    ~HexBinaryDecoderBuf() override;

protected:
    int readImpl(char* buffer, int capacity) override;
};

/// Base class that constructs the buffer before the stream that uses it.
class HexBinaryDecoderIOS
{
protected:
    explicit HexBinaryDecoderIOS(std::istream& istr): _buf(istr) {}
    HexBinaryDecoderBuf _buf;
};

/// An input stream that reads hexadecimal text from another stream (not owned)
/// and yields the octets it encodes, two digits per octet.
///
/// Digits of either case are accepted; white space (space, tab, CR, LF)
/// between digits is skipped.
///
/// How a reader tells the outcomes apart: text that decodes cleanly to its end
/// leaves the stream at eof() without bad(); malformed text (a character that
/// is no digit, an odd number of digits) stops the stream with badbit set after
/// the octets decoded before the fault. A caller that prefers an exception calls
/// exceptions(std::ios::badbit) and gets the DataFormatException. One thread at
/// a time.
class HexBinaryDecoder: private HexBinaryDecoderIOS, public std::istream
{
public:
    explicit HexBinaryDecoder(std::istream& istr);
    ~HexBinaryDecoder() override;
};

} // namespace Tarvo

#endif

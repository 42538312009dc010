#ifndef Tarvo_Foundation_BinaryTextEncoderBuf_INCLUDED
#define Tarvo_Foundation_BinaryTextEncoderBuf_INCLUDED

#include <ostream>
#include <streambuf>

namespace Tarvo {

/// What the stream buffers behind Base64Encoder and HexBinaryEncoder share:
/// collects the characters a subclass encodes, breaks them into lines and
/// writes them onto the target stream, which it does not own.
///
/// A subclass turns the octets of xsputn() into characters through put() and
/// writes whatever it still holds in closeImpl().
class BinaryTextEncoderBuf: public std::streambuf
{
public:
    /// Characters per output line; 0 writes no line breaks. Lines end in "\r\n",
    /// and no line break follows the last character.
    void setLineLength(int lineLength);
    int getLineLength() const { return _lineLength; }

    /// Writes what the subclass still holds and flushes the target.
    /// Returns false if the target stream failed.
    bool close();

protected:
    BinaryTextEncoderBuf(std::ostream& ostr, int lineLength);
    ~BinaryTextEncoderBuf() override;

    /// Appends one encoded character, breaking the line first when it is full.
    void put(char c);

    /// False once the target stream failed; xsputn() stops there.
    bool targetGood() const { return static_cast<bool>(_ostr); }

    /// Called by close() before the flush; writes what the subclass still
    /// holds. The default holds nothing.
    virtual void closeImpl();

    int_type overflow(int_type c) override;
    int sync() override;

private:
    bool flushOut();

    static constexpr int OUT_SIZE = 512;

    std::ostream& _ostr;
    int           _lineLength;
    int           _column;
    char          _out[OUT_SIZE]; // encoded text not yet written to the target
    int           _outLength;
};

} // namespace Tarvo

#endif

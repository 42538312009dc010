/*
 * Presents a string owned by the caller as a NullEncoding, keeping its address instead of a copy.
 * The string must outlive this object, and both merge() and the non-const content() throw.
 */
#include "Tarvo/FastInfoset/NullRefEncoding.h"

#include "Tarvo/Bugcheck.h"
#include "Tarvo/Exception.h"

namespace Tarvo {
namespace FastInfoset {

NullRefEncoding::NullRefEncoding(const std::string& data): NullEncoding(Unreserved()), _data(&data)
{
}


NullRefEncoding::~NullRefEncoding()
{
}


const std::string& NullRefEncoding::content() const
{
    tarvo_check_ptr(_data);
    return *_data;
}


std::string& NullRefEncoding::content()
{
    throw Tarvo::InvalidAccessException("NullRefEncoding is immutable");
}


bool NullRefEncoding::merge(const Encoding&)
{
    throw Tarvo::InvalidAccessException("NullRefEncoding is immutable");
}

} } // namespace Tarvo::FastInfoset

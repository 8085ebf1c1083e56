#include "core/wire/HTTPClient.h"

namespace pelmar {

HTTPClient::~HTTPClient() = default;

} // namespace pelmar

#pragma once

#include "sandbox_server.h"

#include <string>

namespace sandbox {

// Writes a fresh self-signed certificate for 127.0.0.1 / localhost and its key into directory
// (cert.pem, key.pem). Nothing trusts it, which is what the certificate tests need.
bool generateSelfSignedCertificate(const std::string &directory, TlsFiles &files);

} // namespace sandbox

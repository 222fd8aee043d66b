#pragma once

#include "package_signer.h"

#include <QString>

// The keys the update tests sign and verify packages with.
namespace SigningKeys {

// The development key pair of the sandbox (tools/sandbox/README.md): the signer the sandbox uses by
// default, and the public key --update-demo builds carry, as the text of the .pub file.
sandbox::PackageSigner developmentSigner();
QString developmentPublicKey();

} // namespace SigningKeys

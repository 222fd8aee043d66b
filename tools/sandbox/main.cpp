/*
 * Turns the command line into the server's options, starts the sandbox server with them and serves
 * until it stops. An update package, when asked for, is packed in memory and its key file loaded
 * before the server exists, so a bad path or key ends the program before anything listens. The
 * address and the demo accounts are printed only after binding succeeds, so whoever reads them can
 * rely on the port being taken. SIGINT and SIGTERM reach the server through one global pointer.
 * Exit status 2 means a wrong command line, 1 a failed package, key, bind or serve.
 */
#include "package_builder.h"
#include "sandbox_server.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

namespace {

// Points at main's local server from just before the signal handlers are installed until serving
// ends, and is null otherwise. Not owned.
sandbox::SandboxServer *gServer = nullptr;

// A signal handler receives nothing but the signal number, so the server has to come from gServer.
// It only interrupts: serve() then returns in main, which does the leaving.
void handleSignal(int)
{
    if (gServer)
        gServer->interrupt();
}

// Only prints; the caller picks the exit status. The text is a printf format whose single %s takes
// the development key's path, so a literal percent sign added here must be doubled.
void usage()
{
    std::printf("usage: velmora-sandbox [--host ADDR] [--port N] [--public-url URL] [--account NAME]\n"
                "                       [--password PW] [--vip-account NAME] [--vip-password PW]\n"
                "                       [--sms-delay SECONDS] [--latest-version X.Y.Z] [--update-package PATH]\n"
                "                       [--signing-key FILE] [--refuse-release PROJECT] [--captcha-answer DIGITS]\n"
                "                       [--fail-release N] [--quiet]\n"
                "  --public-url      scheme, host and port that payment and download addresses name\n"
                "                    (default: the listening address)\n"
                "  --update-package  a file or directory, packed into a ZIP at start (directory contents\n"
                "                    at the top level, permissions kept) and served as the latest\n"
                "                    version's package with its SHA-256 and signature; once it has been\n"
                "                    downloaded whole, version checks answer up to date\n"
                "  --signing-key     the Ed25519 private key (PEM) the update package is signed with;\n"
                "                    default: the development key, which only --update-demo builds of\n"
                "                    the client trust (%s)\n"
                "  --refuse-release  refuse releasing and blacklisting the numbers of this project code\n"
                "                    (repeatable), as while the platform maintains it\n"
                "  --fail-release    answer the first N release requests with HTTP 500, releasing nothing\n"
                "  --captcha-answer  every captcha's answer (still drawn in the image), for a driver that\n"
                "                    cannot read images\n"
                "  --quiet           log no requests (else one line each, and one more for each release\n"
                "                    and blacklist request: its project, numbers and outcome)\n",
                sandbox::PackageSigner::developmentKeyPath().c_str());
}

} // namespace

int main(int argc, char *argv[])
{
    // Line by line also into a pipe or a file: whoever started the sandbox reads its address there.
    std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
    // The seed and these options must be complete before the server is constructed from them
    // below.
    sandbox::ServerOptions options;
    options.port = 8787;
    options.logRequests = true;
    std::string updatePackagePath;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the value after the current option and moves i onto it, so the loop's own ++i
        // steps past both. With "--port 9000" at i = 1 it returns argv[2] and leaves i at 2; the
        // loop goes on at 3. The value is not inspected, so one that starts with "--" is taken as
        // it is. With no value left the program ends with status 2.
        const auto next = [&]() -> std::string {
            if (i + 1 >= argc) {
                usage();
                std::exit(2);
            }
            return argv[++i];
        };
        // A repeated option overwrites its earlier value, except --refuse-release, which adds a
        // project each time. --sms-delay accepts fractions: "2.5" is multiplied by 1000 and kept
        // as 2500 ms.
        if (arg == "--port")
            options.port = std::atoi(next().c_str());
        else if (arg == "--host")
            options.host = next();
        else if (arg == "--public-url")
            options.publicUrl = next();
        else if (arg == "--account")
            options.seed.demoAccount = next();
        else if (arg == "--password")
            options.seed.demoPassword = next();
        else if (arg == "--vip-account")
            options.seed.vipAccount = next();
        else if (arg == "--vip-password")
            options.seed.vipPassword = next();
        else if (arg == "--sms-delay")
            options.seed.smsDelay = std::chrono::milliseconds(static_cast<long long>(std::atof(next().c_str()) * 1000));
        else if (arg == "--latest-version")
            options.seed.latestVersion = next();
        else if (arg == "--update-package")
            updatePackagePath = next();
        else if (arg == "--signing-key")
            options.signingKeyPath = next();
        else if (arg == "--refuse-release")
            options.seed.refusedReleaseProjects.insert(next());
        else if (arg == "--fail-release") {
            const std::string count = next();
            // Digits alone are let through, so "-1" and "+5" are refused. Nine digits at most keep
            // the number within a 32-bit int: 999999999 fits, while ten digits could exceed
            // 2147483647 and std::atoi does not report overflow.
            if (count.empty() || count.size() > 9 || count.find_first_not_of("0123456789") != std::string::npos) {
                std::fprintf(stderr, "velmora-sandbox: --fail-release takes a number of requests\n");
                return 2;
            }
            options.seed.failedReleases = std::atoi(count.c_str());
        } else if (arg == "--captcha-answer") {
            options.seed.captchaAnswer = next();
            // An empty answer is refused because an empty captchaAnswer is what stands for "no
            // fixed answer", as the message printed at start shows.
            if (options.seed.captchaAnswer.empty() ||
                options.seed.captchaAnswer.find_first_not_of("0123456789") != std::string::npos) {
                std::fprintf(stderr, "velmora-sandbox: --captcha-answer takes digits\n");
                return 2;
            }
        } else if (arg == "--quiet")
            options.logRequests = false;
        else {
            usage();
            // Asking for help is a success; an unknown option is an error with the same text.
            return arg == "--help" || arg == "-h" ? 0 : 2;
        }
    }

    // The package's signer, checked before the server signs with it.
    std::optional<sandbox::PackageSigner> signer;
    // Without a package this whole step is skipped: signer stays empty and the key file is not
    // read here.
    if (!updatePackagePath.empty()) {
        QString error;
        const std::optional<QByteArray> archive =
            PackageBuilder::packageOf(QString::fromLocal8Bit(updatePackagePath.c_str()), &error);
        if (!archive) {
            std::fprintf(stderr, "velmora-sandbox: cannot pack the update package %s: %s\n", updatePackagePath.c_str(),
                         qPrintable(error));
            return 1;
        }
        // The conversion goes by the array's length, so zero bytes inside the ZIP survive.
        options.seed.updatePackage = sandbox::UpdatePackage::fromArchive(archive->toStdString());
        std::string keyError;
        // This signer only proves that the key loads and later supplies the public key to print.
        // The server gets the path through options.
        signer = sandbox::PackageSigner::fromPemFile(options.signingKeyPath, &keyError);
        if (!signer) {
            std::fprintf(stderr, "velmora-sandbox: cannot sign the update package: %s\n", keyError.c_str());
            return 1;
        }
    }

    sandbox::SandboxServer server(options);
    // Set before the handlers are installed, so that the first signal they catch already finds the
    // server.
    gServer = &server;
    std::signal(SIGINT, handleSignal);
    std::signal(SIGTERM, handleSignal);
    // Binding is separate from serving so that a port in use is reported here, before any address
    // is announced.
    if (!server.bind()) {
        std::fprintf(stderr, "velmora-sandbox: cannot listen on %s:%d\n", options.host.c_str(), options.port);
        return 1;
    }
    std::printf("Velmora sandbox platform listening on %s\n", server.baseUrl().c_str());
    if (server.publicUrl() != server.baseUrl())
        std::printf("Addresses it hands out name %s\n", server.publicUrl().c_str());
    std::printf("Demo account:  %s / %s (role common)\n", options.seed.demoAccount.c_str(),
                options.seed.demoPassword.c_str());
    std::printf("VIP account:   %s / %s (role vip, refused by the client)\n", options.seed.vipAccount.c_str(),
                options.seed.vipPassword.c_str());
    if (options.seed.captchaAnswer.empty())
        std::printf("The captcha answer is drawn in the image (digits).\n");
    else
        std::printf("Every captcha's answer is %s.\n", options.seed.captchaAnswer.c_str());
    // The delay is stored in milliseconds and shown in seconds: 2500 prints as 2.5.
    std::printf("SMS codes arrive %.1f s after the first code query; latest client version %s.\n",
                static_cast<double>(options.seed.smsDelay.count()) / 1000.0, options.seed.latestVersion.c_str());
    if (options.seed.failedReleases > 0)
        std::printf("Release requests: the first %d answer HTTP 500 and release nothing.\n",
                    options.seed.failedReleases);
    // A package set above implies a loaded signer, since a failed key has already ended the
    // program; testing both keeps each dereference below valid.
    if (const auto &package = options.seed.updatePackage; package && signer) {
        std::printf("Update package of %s: %s/download/velmora-client-%s.zip, %zu bytes, sha256 %s,\n"
                    "signed with %s (public key %s);\n"
                    "offered to older clients until it has been downloaded whole.\n",
                    updatePackagePath.c_str(), server.publicUrl().c_str(), options.seed.latestVersion.c_str(),
                    package->archive.size(), package->sha256.c_str(), options.signingKeyPath.c_str(),
                    signer->publicKey().c_str());
    }
    // serve() keeps main busy until the server stops, so buffered lines must go out now. Windows'
    // C runtime treats line buffering as full buffering, and there a waiting reader would
    // otherwise not see the address.
    std::fflush(stdout);
    const bool served = server.serve();
    // The server is destroyed when main returns; a signal arriving after this line finds null
    // instead of a dangling pointer.
    gServer = nullptr;
    return served ? 0 : 1;
}

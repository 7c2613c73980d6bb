// The self-test's known answers, taken from the standards named beside each row.
#include "KnownAnswers.h"

// clang-format off
const std::array<TKnownAnswer, 10> KnownAnswers = {{
    // FIPS 180-4 / FIPS 180-2: digest of the empty message.
    {"SHA-256 empty", TKnownAnswerKind::kaSHA256,
     "",
     "",
     "", 0,
     "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    // FIPS 180-2 Appendix B.1: "abc".
    {"SHA-256 abc", TKnownAnswerKind::kaSHA256,
     "",
     "616263",
     "", 0,
     "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    // FIPS 180-2 Appendix B.2: the 448-bit message, two blocks after padding.
    {"SHA-256 two blocks", TKnownAnswerKind::kaSHA256,
     "",
     "6162636462636465636465666465666765666768666768696768696a68696a6b696a6b6c6a6b6c6d6b6c6d6e6c6d6e6f6d6e6f706e6f7071",
     "", 0,
     "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    // RFC 4231 test case 2: key "Jefe", data "what do ya want for nothing?".
    {"HMAC-SHA256 RFC 4231 #2", TKnownAnswerKind::kaHMACSHA256,
     "4a656665",
     "7768617420646f2079612077616e7420666f72206e6f7468696e673f",
     "", 0,
     "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
    // RFC 4231 test case 6: a 131-byte key of 0xaa, hashed first because it is longer than a block.
    {"HMAC-SHA256 RFC 4231 #6", TKnownAnswerKind::kaHMACSHA256,
     "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
     "54657374205573696e67204c6172676572205468616e20426c6f636b2d53697a65204b6579202d2048617368204b6579204669727374",
     "", 0,
     "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
    // RFC 7914 section 11, first PBKDF2-HMAC-SHA256 vector: "passwd", "salt", 1 iteration, 64 bytes.
    {"PBKDF2 RFC 7914", TKnownAnswerKind::kaPBKDF2SHA256,
     "706173737764",
     "73616c74",
     "", 1,
     "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783"},
    // RFC 6070 test case 3 inputs ("password", "salt", 4096 iterations, 32 bytes) with HMAC-SHA256.
    {"PBKDF2 4096 iterations", TKnownAnswerKind::kaPBKDF2SHA256,
     "70617373776f7264",
     "73616c74",
     "", 4096,
     "c5e478d59288c841aa530db6845c4c8d962893a001ce4e11a4963873aa98134a"},
    // FIPS-197 Appendix C.3: counter mode over zeros with the plaintext as the counter block gives
    // the block encryption of that plaintext.
    {"AES-256 FIPS-197", TKnownAnswerKind::kaAES256CTR,
     "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",
     "00000000000000000000000000000000",
     "00112233445566778899aabbccddeeff", 0,
     "8ea2b7ca516745bfeafc49904b496089"},
    // NIST SP 800-38A F.5.5 (CTR-AES256.Encrypt), first two blocks; the second counter block carries
    // out of the last byte.
    {"AES-256-CTR SP 800-38A", TKnownAnswerKind::kaAES256CTR,
     "603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4",
     "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51",
     "f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff", 0,
     "601ec313775789a5b7a7f504bbf3d228f443e3ca4d62b59aca84e990cacaf5c5"},
    // Ten blocks (160 bytes) with the same key and initial counter block, so that a processor's AES
    // path, which encrypts eight counter blocks at a time from 128 bytes on, runs its wide loop
    // once and its one-block loop twice. The plaintext is the four F.5.5 blocks twice and the
    // first two once more; SP 800-38A publishes only four blocks, so the ciphertext comes from
    // tests/vectors/derived/sp800-38a-F5.5-ctr-aes256-10-blocks.generated.txt (computed with
    // OpenSSL, two ways that agree); its first 64 bytes are the published F.5.5 ciphertext.
    {"AES-256-CTR 10 blocks", TKnownAnswerKind::kaAES256CTR,
     "603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4",
     "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e5130c81c46a35ce411e5fbc1191a0a52ef"
     "f69f2445df4f9b17ad2b417be66c37106bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
     "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c37106bc1bee22e409f96e93d7e117393172a"
     "ae2d8a571e03ac9c9eb76fac45af8e51",
     "f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff", 0,
     "601ec313775789a5b7a7f504bbf3d228f443e3ca4d62b59aca84e990cacaf5c52b0930daa23de94ce87017ba2d84988d"
     "dfc9c58db67aada613c2dd08457941a6e0b64102f73c96043eca700d9a5cd49de2c6edd57e05a41ff215a4e960350bfc"
     "29064fba9349656330acdd59f44b0b87c2f00d4c6182fa14c90c9de0cdbb5af6b57c2d9f642e729f3f728d385852995a"
     "34e1a3ff4fe0dd91555892d957419066"},
}};
// clang-format on

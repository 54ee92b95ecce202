find_package(OpenSSL REQUIRED COMPONENTS Crypto)
set(SUITE_LIBRARIES OpenSSL::Crypto)

# Room drawing opens a real window and draws through a GL context (Mesa under Xvfb).
set(SUITE_LABEL gl)

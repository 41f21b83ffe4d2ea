# Lays out the demo suite in SUITE with CONFIG_TOOL (telvara-config) unless it already has its
# configuration: the settings, curve and record directories beside the data files the build put
# in SUITE/KVX, and varodine.cfg for port 1 at 9600 bit/s, Spanish, colour.
if(NOT EXISTS ${SUITE}/varodine.cfg)
  execute_process(COMMAND ${CONFIG_TOOL} suite ${SUITE} --port 1 --speed 9600 --stop-bits 1
                          --language E --read-word LEER --full-word 1234 --display C
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "telvara-config could not lay out the demo suite in ${SUITE}")
  endif()
endif()

# Sources of deskmate_hfdocument, relative to this folder. Shared with tests/fuzz/hfd, which
# compiles them itself with clang.
set(DESKMATE_HFDOCUMENT_SOURCES
    src/BmpCodec.cpp
    src/Conversions.cpp
    src/DateSample.cpp
    src/HfDocument.cpp
    src/HfdFile.cpp
    src/ItemRecord.cpp
    src/StripRenderer.cpp
    src/THeaderParam.cpp
    src/TImageListItem.cpp
    src/VclColors.cpp
    src/VclStreamReader.cpp
    src/VclStreamWriter.cpp)

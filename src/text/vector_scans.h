#pragma once

// Which processor vectors the byte scans are built with. SSE2 is part of
// every x86-64 processor; AVX2 is asked of the processor at run time. A build
// may leave out the AVX2 scans (QM_VECTOR_SCANS_SSE2) or every vector scan
// (QM_VECTOR_SCANS_NONE), so that the tests also run the paths a processor
// without AVX2, or one other than x86, takes.
#if defined(__SSE2__) && !defined(QM_VECTOR_SCANS_NONE)
#define QM_SSE2_SCANS 1
#endif
#if defined(QM_SSE2_SCANS) && defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && \
    !defined(QM_VECTOR_SCANS_SSE2)
#define QM_AVX2_SCANS 1
#endif

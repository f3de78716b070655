/*
 * Wraps plain RGB buffers as OpenCV matrices without copying and runs one OpenCV call per function
 * (warp, weighted 3 x 3 filter or box blur), writing into the target's own bytes. Each function
 * first limits OpenCV to one thread, so its times compare with one-thread code.
 */
#include "OpenCvFloors.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

namespace floors {
namespace {

// The Mat shares the vector's bytes with a row step of width * 3, which matches the unpadded rows
// Rgb holds; the const_cast lets sources go through the same helper.
cv::Mat View(const Rgb& image) {
    return cv::Mat(image.height, image.width, CV_8UC3,
                   const_cast<std::uint8_t*>(image.bytes.data()));
}

}  // namespace

void WarpPerspective(const Rgb& source, const std::array<float, 8>& quad, Rgb& target) {
    cv::setNumThreads(1);
    const float w = float(source.width), h = float(source.height);
    const cv::Point2f from[4] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
    const cv::Point2f to[4] = {
        {quad[0], quad[1]}, {quad[2], quad[3]}, {quad[4], quad[5]}, {quad[6], quad[7]}};
    const cv::Mat transform = cv::getPerspectiveTransform(from, to);
    cv::Mat out = View(target);
    cv::warpPerspective(View(source), out, transform, out.size(), cv::INTER_LINEAR,
                        cv::BORDER_CONSTANT, cv::Scalar(255, 255, 255));
}

void Filter2D(const Rgb& source, const std::array<int, 9>& weights, int divisor, Rgb& target) {
    cv::setNumThreads(1);
    cv::Mat kernel(3, 3, CV_32F);
    for (int i = 0; i < 9; ++i)
        kernel.at<float>(i / 3, i % 3) = float(weights[std::size_t(i)]) / float(divisor);
    cv::Mat out = View(target);
    cv::filter2D(View(source), out, -1, kernel, cv::Point(-1, -1), 0, cv::BORDER_REPLICATE);
}

void Blur(const Rgb& source, Rgb& target) {
    cv::setNumThreads(1);
    cv::Mat out = View(target);
    cv::blur(View(source), out, cv::Size(3, 3), cv::Point(-1, -1), cv::BORDER_REPLICATE);
}

}  // namespace floors

#pragma once
// The codec back ends of ImageFile, one per format. Each returns false with *error set; none
// prints anything.
#include <cstdio>
#include <string>

#include "cli/ImageFile.h"

namespace ocli::codec {

bool probePng(const std::string& path, ImageInfo* info, std::string* error);
bool readPng(const std::string& path, FileImage* image, std::string* error);
bool writePng(std::FILE* file, const FileImage& image, std::string* error);

bool probeTiff(const std::string& path, ImageInfo* info, std::string* error);
bool readTiff(const std::string& path, FileImage* image, std::string* error);
bool writeTiff(const std::string& path, const FileImage& image, std::string* error);

bool probeExr(const std::string& path, ImageInfo* info, std::string* error);
bool readExr(const std::string& path, FileImage* image, std::string* error);
bool writeExr(const std::string& path, const FileImage& image, std::string* error);

// Refuses sizes the hosts cannot take (and that would make the pixel buffer's size overflow).
bool checkSize(long long width, long long height, std::string* error);

// Makes an image of the size with every byte zero; false (with *error) when memory runs out.
bool allocate(FileImage* image, int width, int height, int depth, std::string* error);

}  // namespace ocli::codec

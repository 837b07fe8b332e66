# Warnings for every target of the project; VORNIC_WERROR (on in CI) makes them errors.
add_compile_options(-Wall -Wextra)
if(VORNIC_WERROR)
  add_compile_options(-Werror)
endif()

if(VORNIC_SANITIZE)
  add_compile_options(-fsanitize=${VORNIC_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${VORNIC_SANITIZE})
  # The standard library checks its own preconditions too (an index past a string's end
  # that still lies inside its buffer, front() of an empty vector), which no sanitizer sees.
  add_compile_definitions(_GLIBCXX_ASSERTIONS)
endif()

# Coverage feedback for the fuzz targets comes from every library they link.
if(VORNIC_BUILD_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

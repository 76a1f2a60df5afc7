target_sources(zelk_plant PRIVATE
    matrix_settings.h matrix_settings.cpp
    num_denom_matrix.h num_denom_matrix.cpp
    zpk_matrix_form.h zpk_matrix_form.cpp
    nonlinear_form.h nonlinear_form.cpp
)

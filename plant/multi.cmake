target_sources(zelk_plant PRIVATE
    multi_matrix.h multi_matrix.cpp
    multi_widgets.h multi_widgets.cpp
    num_denom_matrix.h num_denom_matrix.cpp
    zpk_matrix_form.h zpk_matrix_form.cpp
    nonlinear_form.h nonlinear_form.cpp
)
